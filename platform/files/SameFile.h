#pragma once

#include <string>

namespace platform::files {

// Whether the paths a and b name one file: through links or hard links, or spelt in other
// capitals on a file system that ignores them. FAT and exFAT (every USB stick) ignore them, and
// through FUSE each spelling may even get an inode number of its own, so there the file system
// itself is asked which name its folder lists for a spelling. A missing file is the same as
// another only where their paths are.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform::files
