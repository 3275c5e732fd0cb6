// Test base that points the program folder at a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include "appcore/Config.h"
#include "tests/support/TestSupport.h"

class AppFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAppFolderForTests(m_dir.Folder()); }
  void TearDown() override { SetAppFolderForTests(""); }
  void WriteProfileIni(const std::string& text) { WriteFileBytes(m_dir / "profile.ini", text); }

  CTempFolder m_dir;
};
