// The listing pages of one CD directory.
#pragma once

#include <string_view>

// Shows the listing of one directory: the six strings the directory menu hands on (the
// header's listing name, the second value, the directory, the outtie directory, the line's
// own listing name, the description).
void LISTDIR(std::string_view listingName, std::string_view second, std::string_view dir,
             std::string_view outtieDir, std::string_view lineListing,
             std::string_view description);
