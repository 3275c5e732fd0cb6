// lumora-cli config: the effective installation settings and the per-user values that are set.
#include <cstdio>
#include <string>
#include <vector>

#include "appcore/Config.h"
#include "model/OrderForm.h"
#include "platform/ProfileStore.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/JsonWriter.h"

namespace {
// Sections of the per-user store that the program uses; "%d" stands for a decimal index.
const char* const kStoreSections[] = {"Kiosk",
                                      "AppOptions",
                                      "PhotoEdit",
                                      kShareSection,
                                      kOrderFormSection,
                                      "WebServices",
                                      "LogoFile",
                                      "LeftLogoFile",
                                      "Merchant",
                                      "Product%d",
                                      "Product%d_Break%d",
                                      "ShipType%d",
                                      "ShipType%d_WeightBreak%d",
                                      "Promotion%d"};

// Merchant secrets are kept out of support output.
bool IsSecret(const std::string& section, const std::string& key) {
  // Only these two keys of the Merchant section are hidden; other Merchant values are printed as
  // stored.
  return section == "Merchant" && (key == "LoginID" || key == "TransactionKey");
}

// Compares name with pattern character by character, where "%d" takes one or more digits and the
// whole name must be used up. "Product12_Break3" matches "Product%d_Break%d", but "Product" and
// "Product3_Break" do not.
bool MatchesPattern(const std::string& name, const char* pattern) {
  size_t i = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      size_t start = i;
      while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
      if (i == start) return false;
      ++p;
    } else if (i >= name.size() || name[i++] != *p) {
      return false;
    }
  }
  return i == name.size();
}

// Store sections that match none of the patterns are left out of the output.
bool IsStoreSection(const std::string& name) {
  for (const char* pattern : kStoreSections) {
    if (MatchesPattern(name, pattern)) return true;
  }
  return false;
}

// The arguments only point the reads at another folder or store. The output is one JSON object on
// standard output with exit 0. An unknown or incomplete argument exits 2 before anything is
// printed.
int RunConfig(const std::vector<std::string>& args) {
  std::string storePath = CProfileStore::DefaultPath();
  for (size_t i = 0; i < args.size(); ++i) {
    // An option given without its value falls through to the unknown-argument error.
    if (args[i] == "--folder" && i + 1 < args.size()) {
      SetAppFolderForTests(args[++i]);
    } else if (args[i] == "--store" && i + 1 < args.size()) {
      storePath = args[++i];
    } else {
      std::fprintf(stderr, "lumora-cli config: unknown argument '%s'\n", args[i].c_str());
      return 2;
    }
  }

  CJsonWriter json;
  json.BeginObject();
  json.Key("paths").BeginObject();
  json.Key("profile.ini").String(GetProfilePath());
  json.Key("profileStore").String(storePath);
  json.EndObject();

  // A new section object opens whenever the section differs from the previous key's, so a
  // section's keys land in one object only when they are listed together.
  json.Key("profile.ini").BeginObject();
  std::string section;
  for (const CIniKey& key : ProfileIniKeys()) {
    if (section != key.Section) {
      if (!section.empty()) json.EndObject();
      section = key.Section;
      json.Key(section).BeginObject();
    }
    json.Key(key.Key);
    if (key.IsText)
      json.String(ReadIniText(key));
    else
      json.Int(ReadIniInt(key));
  }
  // Closes the last section; if there were no keys, none was opened.
  if (!section.empty()) json.EndObject();
  json.EndObject();

  CProfileStore store(storePath);
  json.Key("profileStore").BeginObject();
  // Each stored value is either an int or text. Ints are written as numbers and text as strings,
  // unless the key is a merchant secret.
  for (const auto& [name, values] : store.Sections()) {
    if (!IsStoreSection(name)) continue;
    json.Key(name).BeginObject();
    for (const auto& [key, value] : values) {
      json.Key(key);
      if (IsSecret(name, key))
        json.String("(hidden)");
      else if (const int* n = std::get_if<int>(&value))
        json.Int(*n);
      else
        json.String(std::get<std::string>(value));
    }
    json.EndObject();
  }
  json.EndObject();
  // Closes the top object, whose members are paths, profile.ini and profileStore.
  json.EndObject();
  std::fputs(json.Text().c_str(), stdout);
  return 0;
}
}  // namespace

LUMORA_CLI_COMMAND(
    "config",
    "config [--folder DIR] [--store FILE]   effective profile.ini settings and the per-user values set "
    "(DIR: program folder to read instead of lumora-cli's own)",
    &RunConfig);
