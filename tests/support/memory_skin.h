// A skin held in memory for framework tests: files by name (overrides and embedded copies), texts by
// "@id", and the names asked for; installed for one scope. UI thread (gtest main thread).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "ui/framework/skin_source.h"

namespace testing_support {

class MemorySkin : public fw::SkinSource {
 public:
  bool readOverride(const std::wstring& name, std::string& bytes) override { return find(overrides, name, bytes); }
  bool readEmbedded(const std::wstring& name, std::string& bytes) override { return find(embedded, name, bytes); }
  std::wstring text(const std::wstring& value) override {
    auto it = texts.find(value);
    return it == texts.end() ? value : it->second;
  }

  std::map<std::wstring, std::string> overrides, embedded;
  std::map<std::wstring, std::wstring> texts;
  std::vector<std::wstring> asked;

 private:
  bool find(const std::map<std::wstring, std::string>& files, const std::wstring& name, std::string& bytes) {
    asked.push_back(name);
    auto it = files.find(name);
    if (it == files.end()) return false;
    bytes = it->second;
    return true;
  }
};

// Installs a source for one test and puts the previous one back.
class InstalledSource {
 public:
  explicit InstalledSource(fw::SkinSource* source) : previous_(&fw::skinSource()) { fw::setSkinSource(source); }
  ~InstalledSource() { fw::setSkinSource(previous_); }
  InstalledSource(const InstalledSource&) = delete;
  InstalledSource& operator=(const InstalledSource&) = delete;

 private:
  fw::SkinSource* previous_;
};

}  // namespace testing_support
