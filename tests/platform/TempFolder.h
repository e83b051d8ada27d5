// A fresh folder under the build's temporary area, removed with everything in it.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pyxtest {

class TempFolder {
 public:
  TempFolder() {
    std::string t = (std::filesystem::temp_directory_path() / "pyxtestXXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::string& text) const {
    std::string p = *this / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // A character device of its own, a twin of /dev/null, so that a writer that failed to
  // refuse a device would harm nothing of the machine's; empty when the test may not make
  // device nodes (not root), and the device case is then left out.
  std::string device(const std::string& name) const {
    std::string p = *this / name;
    if (::geteuid() != 0 || ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) return "";
    return p;
  }
  static std::string read(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

 private:
  std::string path_;
};

}  // namespace pyxtest
