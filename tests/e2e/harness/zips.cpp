/*
 * Builds a ZIP archive from members held in memory, going through them in order and adding each as
 * a directory or a file. libzip reads the data only when the archive is closed, so the members
 * must stay alive and unchanged until then.
 */
#include "tests/e2e/harness/zips.h"

#include <gtest/gtest.h>
#include <zip.h>

namespace e2e {

void MAKEZIP(const std::string& hostPath, const std::vector<ZipMember>& members,
             const std::string& comment)
{
    int err = 0;
    zip_t* za = zip_open(hostPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr) << hostPath;
    for (const ZipMember& m : members) {
        zip_int64_t i;
        if (!m.Name.empty() && m.Name.back() == '/') {
            i = zip_dir_add(za, m.Name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* src = zip_source_buffer(za, m.Data.data(), m.Data.size(), 0);
            i = zip_file_add(za, m.Name.c_str(), src, ZIP_FL_ENC_RAW);
            if (i >= 0)
                zip_set_file_compression(za, static_cast<zip_uint64_t>(i),
                                         m.Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        ASSERT_GE(i, 0) << m.Name;
    }
    if (!comment.empty())
        zip_set_archive_comment(za, comment.data(), static_cast<zip_uint16_t>(comment.size()));
    // The archive is written here, so disk errors show up at this point.
    ASSERT_EQ(zip_close(za), 0);
}

}  // namespace e2e
