/*
 * Creates a uniquely named folder under the system temporary directory per instance and removes
 * it, contents and all, on destruction. Paths are built as Root plus a relative string, and Path,
 * Folder and Write create any missing parent folders first.
 */
#pragma once
// A scratch folder for one test, removed with it, and small helpers to fill it.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace dedavi::test {

class TBuildTestFolder {
 public:
  TBuildTestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dedavi-build-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder, so the buffer holds the real
    // name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    Root = pattern + "/";
  }
  ~TBuildTestFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(Root, ec);
  }
  // A copy would remove the same folder a second time when it is destroyed.
  TBuildTestFolder(const TBuildTestFolder&) = delete;
  TBuildTestFolder& operator=(const TBuildTestFolder&) = delete;

  // The full path of `relative`, its folders created.
  std::string Path(const std::string& relative) const {
    std::filesystem::path p = Root + relative;
    std::filesystem::create_directories(p.parent_path());
    return p.string();
  }
  std::string Folder(const std::string& relative) const {
    std::filesystem::create_directories(Root + relative);
    return Root + relative + "/";
  }
  std::string Write(const std::string& relative, const std::string& text, bool executable = false) const {
    std::string path = Path(relative);
    std::ofstream(path, std::ios::binary) << text;
    if (executable)
      std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string Root;  // with a trailing "/"
};

}  // namespace dedavi::test
