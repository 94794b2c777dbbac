/*
 * Follows one folder memory through a sequence in which each step relies on the one before, from
 * nothing chosen to the remembered folder vanishing.
 */
#include "app/base/file_dialog_folder.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace keysmith::test {
namespace {

TEST(FileDialogFolder, OpensAtHomeThenWhereTheLastFileWasChosen) {
  testing::ScratchDir dir;
  const std::filesystem::path home = dir / "home";
  const std::filesystem::path backups = dir / "backups";
  std::filesystem::create_directories(backups);
  app::FileDialogFolder folders(home);
  EXPECT_EQ(folders.Start(), home);
  EXPECT_EQ(folders.Start(dir / "data"), dir / "data");  // the caller's own folder comes first
  folders.Chosen(backups / "mine.kbx");
  EXPECT_EQ(folders.Start(), backups);
  folders.Chosen("relative.kbx");  // no folder to remember
  EXPECT_EQ(folders.Start(), backups);
  // A plain remove is enough because mine.kbx was never created, so the folder is empty.
  std::filesystem::remove(backups);
  EXPECT_EQ(folders.Start(), home);  // gone meanwhile
}

}  // namespace
}  // namespace keysmith::test
