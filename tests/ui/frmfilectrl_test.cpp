// The file selection window as the firmware flasher uses it: the program's
// folder on first use, remembered places, a place that is gone, the result.

#include "frmfilectrl.h"
#include "inifile.h"

#include "modalanswer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/mount.h>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace modcfg {
namespace {

QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Clicks the file called name in File1.
void clickFile(frmFileCtrl &w, const QString &name)
{
    const QList<QListWidgetItem *> found = w.File1()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    w.File1()->setCurrentItem(found.first());
}

// Opens the folder path from Dir1, as a double-click does.
void openFolder(frmFileCtrl &w, const QString &path)
{
    for (int i = 0; i < w.Dir1()->count(); ++i) {
        QListWidgetItem *item = w.Dir1()->item(i);
        if (item->data(Qt::UserRole).toString() == path) {
            emit w.Dir1()->itemActivated(item);
            return;
        }
    }
    ADD_FAILURE() << "no folder " << path.toStdString() << " in Dir1";
}

class FileCtrlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid() && settings.isValid());
        const QDir dir(program.path());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("fw/sub")));
        for (const char *name : {"a.cod", "B.COD", "notes.txt", "fw/x.cod"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ini = QDir(settings.path()).filePath(QStringLiteral("sniffer.ini"));
    }

    QString prog() const { return QDir::toNativeSeparators(program.path()); }
    QString path(const char *relative) const
    {
        return QDir::toNativeSeparators(
            QDir(program.path()).filePath(QString::fromLatin1(relative)));
    }
    QString saved(const char *key) const
    {
        return ReadIniString(QStringLiteral("FRMLOAD"), QString::fromLatin1(key),
                             QStringLiteral("<none>"), ini);
    }

    // The flasher's sequence: mode "Open", "*.cod", txtSelFile disabled, all
    // three places at the program's folder, modal showing (during which
    // `act` plays the technician), the result read, then unload.
    QString choose(const std::function<void(frmFileCtrl &)> &act)
    {
        frmFileCtrl w(QStringLiteral("Open"));
        w.setSettingsFilePath(ini);
        w.setProgramFolder(program.path());
        w.setPattern(QStringLiteral("*.cod"));
        w.txtSelFile()->setEnabled(false);
        EXPECT_TRUE(w.setDrive(program.path()));
        EXPECT_TRUE(w.setDirPath(program.path()));
        EXPECT_TRUE(w.setFilePath(program.path()));
        bool acted = false;
        test::answerNextModal([&](QWidget *modal) {
            EXPECT_EQ(modal, &w);
            acted = true;
            act(w);
            if (w.isVisible())
                w.cmdOpen()->click();
        });
        w.exec();
        EXPECT_TRUE(acted);
        const QString result = w.selectedPath();
        w.unload();
        EXPECT_TRUE(w.txtSelFile()->text().isEmpty());
        return result;
    }

    QTemporaryDir program;
    QTemporaryDir settings;
    QString ini;
};

TEST_F(FileCtrlTest, FirstUseShowsTheProgramFolderAndSavesInOrder)
{
    const QString result = choose([this](frmFileCtrl &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("File"));
        EXPECT_EQ(w.cmdOpen()->text(), QStringLiteral("Open"));
        EXPECT_EQ(w.cmdCancel()->text(), QStringLiteral("Cancel"));
        EXPECT_FALSE(w.txtSelFile()->isEnabled());
        EXPECT_EQ(w.dirPath(), prog());
        EXPECT_EQ(w.filePath(), prog());
        EXPECT_FALSE(w.drive().isEmpty());
        EXPECT_EQ(w.Drive1()->currentText(), w.drive());
        // Only the files that match, without regard to case; no folders.
        EXPECT_EQ(itemTexts(w.File1()), (QStringList{"a.cod", "B.COD"}));
        EXPECT_EQ(w.txtSelFile()->text(), prog());
        clickFile(w, QStringLiteral("B.COD"));
        EXPECT_EQ(w.txtSelFile()->text(), path("B.COD"));
    });
    EXPECT_EQ(result, path("B.COD"));

    EXPECT_EQ(saved("DIR"), prog());
    EXPECT_EQ(saved("PATH"), prog());
    EXPECT_NE(saved("DRIVE"), QStringLiteral("<none>"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("[FRMLOAD]"));
    const qsizetype dir = text.indexOf(QStringLiteral("DIR="));
    const qsizetype drive = text.indexOf(QStringLiteral("DRIVE="));
    const qsizetype pathKey = text.indexOf(QStringLiteral("PATH="));
    EXPECT_TRUE(section >= 0 && section < dir && dir < drive && drive < pathKey)
        << text.toStdString();
}

TEST_F(FileCtrlTest, RemembersPlacesAndReturnsWhatWasChosen)
{
    // A file in a subfolder.
    EXPECT_EQ(choose([this](frmFileCtrl &w) {
                  openFolder(w, path("fw"));
                  EXPECT_EQ(w.filePath(), path("fw"));
                  EXPECT_EQ(itemTexts(w.File1()), QStringList{"x.cod"});
                  clickFile(w, QStringLiteral("x.cod"));
              }),
              path("fw/x.cod"));
    EXPECT_EQ(saved("DIR"), path("fw"));
    EXPECT_EQ(saved("PATH"), path("fw"));

    // The next use opens there; Cancel after a click gives nothing.
    EXPECT_EQ(choose([this](frmFileCtrl &w) {
                  EXPECT_EQ(w.dirPath(), path("fw"));
                  EXPECT_EQ(w.filePath(), path("fw"));
                  EXPECT_EQ(itemTexts(w.File1()), QStringList{"x.cod"});
                  clickFile(w, QStringLiteral("x.cod"));
                  w.cmdCancel()->click();
              }),
              QString());

    // A folder chosen and no file: the folder's path; a new pattern empties
    // the choice.
    EXPECT_EQ(choose([this](frmFileCtrl &w) {
                  w.setPattern(QStringLiteral("*.txt"));
                  EXPECT_TRUE(w.txtSelFile()->text().isEmpty());
                  openFolder(w, path("fw/sub"));
                  EXPECT_TRUE(w.File1()->count() == 0);
              }),
              path("fw/sub"));
    EXPECT_EQ(saved("DIR"), path("fw/sub"));

    // Enter on a folder opens it, as a double-click does: the window stays
    // and the file is chosen there.
    EXPECT_EQ(choose([this](frmFileCtrl &w) {
                  for (int i = 0; i < w.Dir1()->count(); ++i)
                      if (w.Dir1()->item(i)->data(Qt::UserRole).toString() == path("fw/sub"))
                          w.Dir1()->setCurrentRow(i);
                  w.Dir1()->setFocus();
                  QTest::keyClick(w.Dir1(), Qt::Key_Return);
                  EXPECT_TRUE(w.isVisible());
                  EXPECT_EQ(w.filePath(), path("fw/sub"));
                  openFolder(w, path("fw"));
                  clickFile(w, QStringLiteral("x.cod"));
              }),
              path("fw/x.cod"));

    // The frame's close button is Cancel, and the places are saved too.
    EXPECT_EQ(choose([this](frmFileCtrl &w) {
                  openFolder(w, path("fw"));
                  clickFile(w, QStringLiteral("x.cod"));
                  w.close();
              }),
              QString());
    EXPECT_EQ(saved("DIR"), path("fw"));
}

// Remembered places of which one is gone: the window opens in the program's
// folder, whichever step failed.
struct GonePlace
{
    const char *name;
    const char *dir;  // relative to the program's folder
    const char *path; // likewise
};

class FileCtrlGoneTest : public FileCtrlTest, public testing::WithParamInterface<GonePlace>
{
};

constexpr GonePlace gonePlaces[] = {
    {"FolderListGone", "gone", "fw"},
    {"FileListGone", "fw", "gone"},
};

TEST_P(FileCtrlGoneTest, OpensInTheProgramFolder)
{
    const GonePlace &c = GetParam();
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("gone")));
    const QString dir = path(c.dir);
    const QString filePath = path(c.path);
    ASSERT_TRUE(WriteIniString(QStringLiteral("FRMLOAD"), QStringLiteral("DIR"), dir, ini));
    ASSERT_TRUE(WriteIniString(QStringLiteral("FRMLOAD"), QStringLiteral("DRIVE"), prog(), ini));
    ASSERT_TRUE(WriteIniString(QStringLiteral("FRMLOAD"), QStringLiteral("PATH"), filePath, ini));
    ASSERT_TRUE(QDir(program.path()).rmdir(QStringLiteral("gone")));

    EXPECT_EQ(choose([this](frmFileCtrl &w) {
                  EXPECT_EQ(w.dirPath(), prog());
                  EXPECT_EQ(w.filePath(), prog());
                  EXPECT_EQ(itemTexts(w.File1()), (QStringList{"a.cod", "B.COD"}));
              }),
              prog());
    EXPECT_EQ(saved("DIR"), prog());
    EXPECT_EQ(saved("PATH"), prog());
}

INSTANTIATE_TEST_SUITE_P(Places, FileCtrlGoneTest, testing::ValuesIn(gonePlaces),
                         [](const testing::TestParamInfo<GonePlace> &info) {
                             return std::string(info.param.name);
                         });

// Picks the drive whose root is root in Drive1, as the technician does.
void chooseDrive(frmFileCtrl &w, const QString &root)
{
    const int index = w.Drive1()->findData(root);
    ASSERT_GE(index, 0) << "no drive " << root.toStdString() << " in Drive1";
    w.Drive1()->setCurrentIndex(index);
    emit w.Drive1()->activated(index);
}

// A USB stick: a file system of its own, mounted below a folder of the
// program's drive as under /media/<user>/. The test mounts a small tmpfs
// there, which needs root.
class FileCtrlMountTest : public FileCtrlTest
{
protected:
    void SetUp() override
    {
        FileCtrlTest::SetUp();
        ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("media/user/stick")));
        stick = path("media/user/stick");
        if (::mount("modcfg-test", QFile::encodeName(stick).constData(), "tmpfs", 0, "size=1m") !=
            0)
            GTEST_SKIP() << "mounting a tmpfs for the test needs root: " << std::strerror(errno);
        mounted = true;
        ASSERT_TRUE(QDir(stick).mkpath(QStringLiteral("img")));
        QFile file(QDir(stick).filePath(QStringLiteral("img/new.cod")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        programDrive = QDir::toNativeSeparators(QStorageInfo(program.path()).rootPath());
        ASSERT_NE(programDrive, stick);
    }
    void TearDown() override
    {
        if (mounted)
            ::umount2(QFile::encodeName(stick).constData(), MNT_DETACH);
    }

    QString stick;
    QString programDrive;
    bool mounted = false;
};

TEST_F(FileCtrlMountTest, DriveFollowsTheFolderAndTheNextShowingOpensThere)
{
    const QString img = stick + QStringLiteral("/img");
    EXPECT_EQ(choose([&](frmFileCtrl &w) {
                  EXPECT_EQ(w.drive(), programDrive);
                  // Into the stick through the folder list.
                  openFolder(w, path("media"));
                  openFolder(w, path("media/user"));
                  openFolder(w, stick);
                  EXPECT_EQ(w.drive(), stick);
                  EXPECT_EQ(w.Drive1()->currentData().toString(), stick);
                  openFolder(w, img);
                  EXPECT_EQ(itemTexts(w.File1()), QStringList{"new.cod"});
                  // The folder list goes up to the stick's root...
                  ASSERT_GT(w.Dir1()->count(), 0);
                  EXPECT_EQ(w.Dir1()->item(0)->data(Qt::UserRole).toString(), stick);
                  // ... and the drive list back to where the stick hangs, in
                  // the folder shown there last, and back again.
                  chooseDrive(w, programDrive);
                  EXPECT_EQ(w.dirPath(), path("media/user"));
                  EXPECT_EQ(w.drive(), programDrive);
                  chooseDrive(w, stick);
                  EXPECT_EQ(w.dirPath(), img);
                  clickFile(w, QStringLiteral("new.cod"));
              }),
              img + QStringLiteral("/new.cod"));
    EXPECT_EQ(saved("DIR"), img);
    EXPECT_EQ(saved("DRIVE"), stick);
    EXPECT_EQ(saved("PATH"), img);

    // The next showing opens exactly there.
    EXPECT_EQ(choose([&](frmFileCtrl &w) {
                  EXPECT_EQ(w.dirPath(), img);
                  EXPECT_EQ(w.filePath(), img);
                  EXPECT_EQ(w.drive(), stick);
                  EXPECT_EQ(w.Drive1()->currentData().toString(), stick);
                  EXPECT_EQ(itemTexts(w.File1()), QStringList{"new.cod"});
              }),
              img);
}

// A settings file that names the drive the stick hangs on, with a folder on
// the stick (as written before the drive followed the folder): the window
// still opens in that folder.
TEST_F(FileCtrlMountTest, OpensInTheRememberedFolderWhateverDriveIsNamed)
{
    const QString img = stick + QStringLiteral("/img");
    ASSERT_TRUE(WriteIniString(QStringLiteral("FRMLOAD"), QStringLiteral("DIR"), img, ini));
    ASSERT_TRUE(
        WriteIniString(QStringLiteral("FRMLOAD"), QStringLiteral("DRIVE"), programDrive, ini));
    ASSERT_TRUE(WriteIniString(QStringLiteral("FRMLOAD"), QStringLiteral("PATH"), img, ini));
    EXPECT_EQ(choose([&](frmFileCtrl &w) {
                  EXPECT_EQ(w.dirPath(), img);
                  EXPECT_EQ(w.filePath(), img);
                  EXPECT_EQ(w.drive(), stick);
              }),
              img);
    EXPECT_EQ(saved("DRIVE"), stick);
}

} // namespace
} // namespace modcfg
