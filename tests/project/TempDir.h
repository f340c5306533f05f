/*
 * Gives each test a private folder, made by mkdtemp under the system temp directory and removed
 * with all its contents when the object goes out of scope. Paths are built by joining strings onto
 * a folder name that ends in '/', and Write creates any missing parent folders first.
 */
#pragma once
// A scratch folder per test, removed afterwards.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "project/Paths.h"

namespace dedavi::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dedavi-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, hence data(); on failure Dir stays empty and the
    // destructor removes nothing.
    if (::mkdtemp(pattern.data())) Dir = pattern + "/";
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ec);
  }
  // Copying is disabled so that only one object ever removes the folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return Dir; }
  std::string operator/(const std::string& name) const { return Dir + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(Dir + name).parent_path());
    WriteFileText(Dir + name, text);
    return Dir + name;
  }
  std::string Read(const std::string& name) const {
    std::string text;
    ReadFileText(Dir + name, text);
    return text;
  }

 private:
  std::string Dir;
};

}  // namespace dedavi::test
