// What only the Windows side has: names that cannot be file names, drives, names that differ in
// letter case or use backslashes, files held open by another program, read-only and no-access
// files, and the process's code page. Run under Wine, which keeps these Windows rules on a Linux
// file system.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_support.h"

namespace terraquake::platform {
namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::utf8Name;
using test_support::writeFile;

class Win32PlatformTest : public test_support::ScratchFolderTest {
 protected:
  Win32PlatformTest()
      : ScratchFolderTest(utf8Name(fs::temp_directory_path() / "terraquake-win32-"),
                          test_support::WorkIn::ScratchFolder) {}

  void TearDown() override {
    for (const int fd : open_) closeFile(fd);
    ScratchFolderTest::TearDown();
  }

  OpenResult open(const std::string& name, OpenMode mode) {
    const OpenResult opened = openFile(name, mode);
    if (opened.fd >= 0) open_.push_back(opened.fd);
    return opened;
  }

  std::vector<int> open_;
};

struct NameCase {
  const char* name;
  OpenFailure failure;
  const char* why;
};

TEST_F(Win32PlatformTest, NamesThatCannotBeFileNames) {
  const NameCase cases[] = {
      {"a<b", OpenFailure::InvalidName, "< is kept out of names"},
      {"a>b", OpenFailure::InvalidName, "> is kept out of names"},
      {"a|b", OpenFailure::InvalidName, "| is kept out of names"},
      {"?", OpenFailure::InvalidName, "? is a wildcard"},
      {"results*.txt", OpenFailure::InvalidName, "* is a wildcard"},
      {"say\"hi\".txt", OpenFailure::InvalidName, "a quotation mark"},
      {"con:x", OpenFailure::InvalidName, "a device name with a suffix"},
      {"results.txt:stream", OpenFailure::InvalidName, "an alternate data stream"},
      {"tab\tname", OpenFailure::InvalidName, "a control character"},
      {"M\xfc"
       "nchen.case",
       OpenFailure::InvalidName, "Latin-1, not UTF-8"},
      {"no-such-folder\\results.txt", OpenFailure::NotFound, "a missing folder"},
  };
  for (const NameCase& c : cases) {
    for (const OpenMode mode : {OpenMode::ReadOrCreate, OpenMode::WriteOrCreate}) {
      const OpenResult opened = open(c.name, mode);
      EXPECT_LT(opened.fd, 0) << c.name;
      EXPECT_EQ(opened.failure, c.failure) << c.name << ": " << c.why;
      EXPECT_FALSE(opened.mayOpenForReading) << c.name;
    }
    FileIdentity identity;
    EXPECT_FALSE(identityOfPath(c.name, identity)) << c.name;
  }
  // Nothing was created under any of those names.
  EXPECT_TRUE(fs::is_empty("."));
}

TEST_F(Win32PlatformTest, AMissingDriveIsNoSuchDevice) {
  // The first letter from Z down that names no drive here.
  std::string root;
  for (char letter = 'Z'; letter >= 'D' && root.empty(); --letter) {
    const std::string candidate = std::string(1, letter) + ":\\";
    if (GetDriveTypeA(candidate.c_str()) == DRIVE_NO_ROOT_DIR) root = candidate;
  }
  if (root.empty()) GTEST_SKIP() << "every drive letter is in use";
  const OpenResult opened = open(root + "runs\\results.txt", OpenMode::WriteOrCreate);
  EXPECT_LT(opened.fd, 0);
  EXPECT_EQ(opened.failure, OpenFailure::NoSuchDevice) << root;
}

// NTFS ignores letter case, and "." and ".." with either slash lead to the same file: every name
// below denotes results.txt.
TEST_F(Win32PlatformTest, NamesThatDifferInCaseOrSlashesAreOneFile) {
  writeFile("results.txt", "x");
  fs::create_directory("sub");
  FileIdentity results;
  ASSERT_TRUE(identityOfPath("results.txt", results));
  const std::string absolute = utf8Name(fs::absolute("RESULTS.TXT").make_preferred());
  for (const std::string& name :
       {std::string("Results.txt"), std::string("RESULTS.TXT"), std::string(".\\results.txt"),
        std::string("sub\\..\\Results.txt"), std::string("sub/../results.txt"), absolute}) {
    FileIdentity other;
    ASSERT_TRUE(identityOfPath(name, other)) << name;
    EXPECT_EQ(other, results) << name;
  }
  writeFile("spectra.txt", "y");
  FileIdentity spectra;
  ASSERT_TRUE(identityOfPath("Spectra.txt", spectra));
  EXPECT_NE(spectra, results);
}

// A results file still open in another program that shares it with no one (a spreadsheet):
// neither opening fails for want of permission, and the file is not to be read either.
TEST_F(Win32PlatformTest, AFileHeldOpenByAnotherProgramIsAnOpenFailure) {
  writeFile("results.txt", "held");
  const HANDLE held = CreateFileW(L"results.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  for (const OpenMode mode : {OpenMode::ReadOrCreate, OpenMode::WriteOrCreate}) {
    const OpenResult opened = open("results.txt", mode);
    EXPECT_LT(opened.fd, 0);
    EXPECT_EQ(opened.failure, OpenFailure::Other);
    EXPECT_FALSE(opened.mayOpenForReading);
  }
  // Its identity is still known: only its contents are held.
  FileIdentity identity;
  EXPECT_TRUE(identityOfPath("results.txt", identity));
  CloseHandle(held);
  EXPECT_EQ(readFile("results.txt"), "held");
}

// The files this program opens, another program may open as well (an editor, a viewer).
TEST_F(Win32PlatformTest, AnOpenFileIsSharedWithOtherPrograms) {
  const OpenResult writing = open("results.txt", OpenMode::WriteOrCreate);
  ASSERT_GE(writing.fd, 0);
  EXPECT_TRUE(writeAll(writing.fd, "shared\r\n"));
  const HANDLE other =
      CreateFileW(L"results.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE);
  CloseHandle(other);
  EXPECT_EQ(readFile("results.txt"), "shared\r\n");
}

TEST_F(Win32PlatformTest, AReadOnlyFileOpensOnlyForReading) {
  writeFile("results.txt", "old");
  ASSERT_TRUE(SetFileAttributesW(L"results.txt", FILE_ATTRIBUTE_READONLY));
  const OpenResult writing = open("results.txt", OpenMode::WriteOrCreate);
  EXPECT_LT(writing.fd, 0);
  EXPECT_EQ(writing.failure, OpenFailure::PermissionDenied);
  EXPECT_TRUE(writing.mayOpenForReading);
  const OpenResult reading = open("results.txt", OpenMode::ReadExisting);
  EXPECT_GE(reading.fd, 0) << reading.reason;
  EXPECT_EQ(readFile("results.txt"), "old");
}

// An empty access list grants no one anything (Wine keeps it as the file mode 000).
TEST_F(Win32PlatformTest, AFileNoOneMayAccessIsPermissionDenied) {
  writeFile("locked.txt", "secret");
  SECURITY_DESCRIPTOR descriptor;
  ACL empty;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(InitializeAcl(&empty, sizeof empty, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE));
  ASSERT_TRUE(SetFileSecurityW(L"locked.txt", DACL_SECURITY_INFORMATION, &descriptor));
  for (const OpenMode mode : {OpenMode::ReadOrCreate, OpenMode::WriteOrCreate}) {
    const OpenResult opened = open("locked.txt", mode);
    EXPECT_LT(opened.fd, 0);
    EXPECT_EQ(opened.failure, OpenFailure::PermissionDenied);
    EXPECT_TRUE(opened.mayOpenForReading);
  }
  EXPECT_LT(open("locked.txt", OpenMode::ReadExisting).fd, 0);
}

// The manifest makes UTF-8 the process's code page: the C runtime's narrow names are UTF-8 too.
TEST(Win32Process, TheCodePageIsUtf8) {
  EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

}  // namespace
}  // namespace terraquake::platform
