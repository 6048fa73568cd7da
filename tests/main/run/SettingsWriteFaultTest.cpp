// A full disk, a read-only folder or a failed flush while a window of QZ415 rewrites one of its files: the
// earlier file stays byte for byte, nothing half-written is left beside it, the window tells the user what
// failed with the file and the system's reason, and Err.LOG names the routine.

#include "DataLogger.h"
#include "ErrLog.h"
#include "FaultInjection.h"
#include "MessageBoxes.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "frmQZ415_History.h"
#include "frmQZ415_Main.h"
#include "frmQZ415_Set_DSave.h"
#include "frmQZ415_Set_Multi.h"
#include "frmQZ415_Set_Port.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Hidden names in the folder: a temporary left half-written.
QStringList hiddenIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression(QStringLiteral("^\\.")));
}

const QByteArray kHistory = "2024-01-01 00:00:01\tevent 1\r\n2024-01-01 00:00:02\tevent 2\r\n"
                            "2024-01-01 00:00:03\tevent 3\r\n";

// One writer: its file (relative to the program folder), the file's earlier bytes, what the user does to
// rewrite it, what the window says first, and the routine Err.LOG names.
struct Writer {
    const char* name;
    const char* file;
    QByteArray earlier;
    std::function<void(const QString& folder)> act;
    const char* told;
    const char* routine;
};

void openPortDialogAndPressOk(const QString& folder)
{
    frmQZ415_Set_Port dlg(LinkSettings::PortSettings{}, folder, {}, {});
    dlg.show();
    dlg.cmbPort->setCurrentText(QStringLiteral("COM3"));
    dlg.cmbBaud->setCurrentText(QStringLiteral("9600"));
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
}

void openDataSaveDialogAndPressOk(const QString& folder)
{
    DataLogger logger(folder);
    frmQZ415_Set_DSave dlg(folder, logger);
    dlg.show();
    dlg.cmbSave->setCurrentText(QStringLiteral("Yes"));
    dlg.txtSaveInterval->setText(QStringLiteral("5"));
    dlg.lblFolder->setText(folder);
    dlg.txtFName->setText(QStringLiteral("QZ"));
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(logger.SaveDataOn, QStringLiteral("No")); // the settings in force stay
}

void openRunModeDialogAndPressOk(const QString& folder)
{
    frmQZ415_Main main(folder);
    frmQZ415_Set_Multi dlg(main);
    dlg.show();
    dlg.optRunMode[0]->setChecked(true);
    dlg.txtMC_No->setText(QStringLiteral("12"));
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(main.devices().DeviceNumbers, QVector<int>{7});
}

void choosePatternsFromFile(const QString& folder)
{
    frmQZ415_Main main(folder);
    main.show();
    QTest::mouseClick(main.optPTN_Data[1], Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(main.optPTN_Data[1]->isChecked()); // chosen for this run all the same
}

void deleteTheSecondHistoryLine(const QString& folder)
{
    frmQZ415_History w(folder);
    w.show();
    QTableView* v = w.sprdHistory->dataView();
    v->selectionModel()->select(QItemSelection(v->model()->index(1, 0), v->model()->index(1, 1)),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.mEditDel->trigger();
    EXPECT_EQ(w.sprdHistory->spread().maxRows(), 3); // the table goes on showing the file
}

const Writer kWriters[] = {
    {"CommPortCfg", "CommPort.CFG", "COM2\r\n38400\r\nE\r\n7\r\n2\r\nPC Link + crc\r\n", openPortDialogAndPressOk,
     "통신포트 설정을 파일에 저장하지 못했습니다.", "SaveCommPortCfg"},
    {"SaveDataIni", "CFG/SaveData.INI", "No\r\n10\r\n초\r\n/tmp\r\nQZ415\r\n", openDataSaveDialogAndPressOk,
     "데이터 저장 설정을 저장하지 못했습니다. 설정은 바뀌지 않았습니다.", "StoreSaveConfig"},
    {"RunIni", "CFG/Run.INI", "단독운전\r\n7\r\n", openRunModeDialogAndPressOk,
     "운전 설정을 저장하지 못했습니다. 설정은 바뀌지 않았습니다.", "Put_RunCFG"},
    {"PtnRecvOpt", "PTN_Recv.OPT", "0\r\n", choosePatternsFromFile, "패턴데이터 수신 설정을 저장하지 못했습니다.",
     "optPTN_Data_Click"},
    {"HistoryFile", "동작이력/H001.USE", kHistory, deleteTheSecondHistoryLine,
     "동작이력을 저장하지 못했습니다. 삭제하지 않았습니다.", "SaveHistory"},
};

struct Fault {
    const char* name;
    faultfs::Fault fault; // readOnlyDir "*": the program folder
    const char* reason;
};

const Fault kFaults[] = {
    {"DiskFull", {"write", "", "ENOSPC"}, "No space left on device"},
    {"DiskFullAfterOneByte", {"write", "", "ENOSPC", 1}, "No space left on device"},
    {"FlushFails", {"fdatasync", "", "EIO"}, "Input/output error"},
    {"ReadOnlyFolder", faultfs::Fault::readOnly(QStringLiteral("*")), "Read-only file system"},
};

void PrintTo(const Writer& w, std::ostream* os);
void PrintTo(const Fault& f, std::ostream* os);

class SettingsWriteFault : public ::testing::TestWithParam<std::tuple<Writer, Fault>> {};

TEST_P(SettingsWriteFault, KeepsTheEarlierFileAndTellsTheUser)
{
    const Writer& w = std::get<0>(GetParam());
    const Fault& f = std::get<1>(GetParam());
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QString::fromUtf8(w.file));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeFile(path, w.earlier));
    faultfs::Fault fault = f.fault;
    if (fault.readOnlyDir == QLatin1String("*"))
        fault.readOnlyDir = dir.path();
    else
        fault.file = QFileInfo(path).fileName().toUtf8();

    MessageBoxes::TestAnswers answers;
    {
        faultfs::Scope scope(fault);
        w.act(dir.path());
    }
    EXPECT_EQ(readFile(path), w.earlier);
    EXPECT_EQ(hiddenIn(QFileInfo(path).absolutePath()), QStringList());
    std::vector<QString> warnings;
    for (const auto& a : answers.asked)
        if (a.kind == MessageBoxes::Kind::Warning)
            warnings.push_back(a.text);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], WholeFile::failureText(QString::fromUtf8(w.told), path, QString::fromUtf8(f.reason)));
    if (fault.readOnlyDir.isEmpty()) { // Err.LOG lies in the read-only folder too
        const QString log = QString::fromLocal8Bit(readFile(ErrLog::filePath(dir.path())));
        EXPECT_TRUE(log.contains(QString::fromUtf8(w.routine))) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(f.reason))) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, SettingsWriteFault, ::testing::Combine(::testing::ValuesIn(kWriters),
                                                                          ::testing::ValuesIn(kFaults)),
                         [](const ::testing::TestParamInfo<std::tuple<Writer, Fault>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// A data folder that turns read-only while the main window logs: the status panel says which file and why.
TEST(DataLoggingFault, TheMainWindowTellsTheFailedDataFileInItsStatusPanel)
{
    QTemporaryDir dir;
    frmQZ415_Main main(dir.path());
    DataLogger& logger = main.logger();
    const QString data = QDir(dir.path()).filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    logger.SaveDataOn = QStringLiteral("Yes");
    logger.SaveIntervalUnit = QStringLiteral("초");
    logger.SaveFolder = data;
    const QDateTime start(QDate(2026, 12, 16), QTime(10, 0, 0));
    logger.LastSaveTime = start;
    const QVector<DataLogger::Device> devices{{7, true, true}};
    const auto values = [](int) { return QStringList{"12550", "12537", "5000", "500", "498", "2500"}; };
    {
        faultfs::Scope ro(faultfs::Fault::readOnly(data));
        EXPECT_EQ(logger.tick(start.addSecs(5), true, devices, values, 2), 0);
    }
    EXPECT_EQ(main.panelText(4),
              QStringLiteral("데이터 파일에 저장하지 못했습니다: %1 (Read-only file system)")
                  .arg(QDir(data).filePath(QStringLiteral("QZ415_007.DAT"))));
    EXPECT_TRUE(QDir(data).isEmpty());
}

// Short names in failure output in place of the bytes of the cases.
void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

} // namespace
