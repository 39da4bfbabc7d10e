// Until the listing pages exist: shows what the directory menu handed on.
#include "door/listing.h"

#include <string>

#include "session/keys.h"
#include "session/session.h"

void LISTDIR(std::string_view listingName, std::string_view second, std::string_view dir,
             std::string_view outtieDir, std::string_view lineListing,
             std::string_view description) {
    CLEARSCREEN();
    const std::string_view values[] = {listingName, second,      dir,
                                       outtieDir,   lineListing, description};
    int row = 4;
    for (std::string_view v : values)
        LOCATEPRINT(row++, 5, "[" + std::string(v) + "]");
    LOCATEXY(12, 5);
    ANYKEY();
}
