#include "mdlQZ415_Common.h"

#include "ErrLog.h"
#include "LeadingNumber.h"
#include "LinkState.h"
#include "NumberFormat.h"
#include "ParameterStore.h"
#include "Rgb332.h"
#include "WholeFile.h"

#include <QDir>

namespace {
constexpr int kMaxSegmentCount = 100;
constexpr int kFirstNameRow = 12;
} // namespace

mdlQZ415_Common::mdlQZ415_Common(QString programFolder, ParameterStore& store, LinkState& state)
    : m_folder(std::move(programFolder)), m_store(store), m_state(state)
{
}

void mdlQZ415_Common::WriteErrLog(int number, const QString& description, const QString& procedure) const
{
    ErrLog::write(m_folder, number, description, procedure);
}

int mdlQZ415_Common::NextMissingNo(const QString& mode, int start) const
{
    if (mode == QLatin1String("RPD")) {
        for (int n = qMax(start, 1); n <= ParameterStore::Patterns; ++n)
            if (!m_state.PatternReceived[size_t(n - 1)])
                return n;
    } else if (mode == QLatin1String("RTD")) {
        for (int n = qMax(start, kFirstNameRow); n <= ParameterStore::Texts; ++n)
            if (!m_state.NameReceived[size_t(n - kFirstNameRow)])
                return n;
    }
    return 0;
}

void mdlQZ415_Common::SaveScreenBmp(const QByteArray& picture, const QString& path, QObject* context,
                                    std::function<void(bool ok, const QString& reason)> done) const
{
    const QByteArray bmp = Rgb332::toBmp(picture);
    if (bmp.isEmpty()) {
        if (done)
            done(false, QStringLiteral("not a screen picture"));
        return;
    }
    WholeFile::write(path, bmp, context, std::move(done));
}

QString mdlQZ415_Common::screenBmpPath() const { return QDir(m_folder).filePath(QStringLiteral("DispScr.BMP")); }

QString mdlQZ415_Common::FormatByDP(double value)
{
    if (m_state.DecimalPlaces > 2)
        m_state.DecimalPlaces = 2;
    return NumberFormat::byDecimalPlaces(value, m_state.DecimalPlaces);
}

QString mdlQZ415_Common::lastPDataPath(const char* suffix) const
{
    return QDir(m_folder).filePath(QStringLiteral("LastPData_%1.%2").arg(m_state.CurrentDevice).arg(QLatin1String(suffix)));
}

bool mdlQZ415_Common::LoadLastPData(QString* refusal)
{
    if (!patternsFromFile || !patternsFromFile())
        return false;
    // A save cut short by a kill is put back first; a cache that could not be put back (a read-only folder)
    // is a mix of two saves and is not read.
    const WholeFile::Set::Recovery recovered = WholeFile::Set::recover(m_folder);
    const QStringList files{lastPDataPath("PD"), lastPDataPath("SD"), lastPDataPath("TD")};
    if (recovered.holdsAny(files)) {
        ErrLog::writeFileFailure(m_folder, files.first(), recovered.reason, QStringLiteral("LoadLastPData"));
        if (refusal)
            *refusal = WholeFile::failureText(recovered.busy ? QStringLiteral("패턴 데이터 파일을 읽지 않았습니다.")
                                                             : QStringLiteral("패턴 데이터 파일을 읽지 않았습니다. 중단된 "
                                                                              "저장을 되돌리지 못해 파일들이 서로 맞지 않습니다."),
                                              files.first(), recovered.reason);
        return false;
    }
    // Each file must hold the size of its store grid (refused before it is
    // read any further). The pattern grid is loaded into a copy and its
    // segment counts checked; the two large grids are checked in full first and
    // loaded in place only when all three passed.
    Spread pd(m_store.sprdPD.maxCols(), m_store.sprdPD.maxRows());
    Spread::CheckedGridFile sd, td;
    if (!pd.loadGridFile(lastPDataPath("PD")) || !m_store.sprdSD.checkGridFile(lastPDataPath("SD"), sd)
        || !m_store.sprdTD.checkGridFile(lastPDataPath("TD"), td))
        return false;
    // A segment count outside 0..100 makes the whole cache a bad file.
    for (int p = 1; p <= pd.maxRows(); ++p) {
        const auto count = Num::Scaled(pd.text(1, p), 0);
        if (!count || *count < 0 || *count > kMaxSegmentCount)
            return false;
    }
    // Checked against these very grids, nothing between: the takes cannot fail.
    m_store.sprdSD.takeGridFile(sd);
    m_store.sprdTD.takeGridFile(td);
    m_store.sprdPD = std::move(pd);
    m_store.patternCellsSaved();
    m_store.setPatternsWhole(true);
    return true;
}

WholeFile::Set mdlQZ415_Common::lastPDataSet() const
{
    // Written beside the cache there is and moved in together: never a new pattern file with old segments.
    WholeFile::Set set;
    set.add(lastPDataPath("PD"), m_store.sprdPD.gridFileBytes(false));
    set.add(lastPDataPath("SD"), m_store.sprdSD.gridFileBytes(false));
    set.add(lastPDataPath("TD"), m_store.sprdTD.gridFileBytes(false));
    m_store.patternCellsSaved();
    return set;
}

bool mdlQZ415_Common::SaveLastPData(QString* failedPath, QString* reason, bool* earlierKept) const
{
    const WholeFile::Set::Result r = lastPDataSet().commit();
    if (failedPath)
        *failedPath = r.failedPath;
    if (reason)
        *reason = r.reason;
    if (earlierKept)
        *earlierKept = r.rolledBack;
    return r.ok;
}

namespace {
// One Err.LOG line for a cache save that failed, and the text the user is shown.
QString failureOfSave(const QString& folder, const QString& path, const QString& reason, bool earlierKept)
{
    ErrLog::writeFileFailure(folder, path, reason, QStringLiteral("SaveLastPData"));
    return WholeFile::failureText(
        earlierKept ? QStringLiteral("패턴 데이터를 파일에 저장하지 못했습니다. 이전에 저장된 패턴 데이터 파일은 그대로입니다.")
                    : QStringLiteral("패턴 데이터를 파일에 저장하지 못했습니다. 패턴 데이터 파일의 일부만 바뀌어, 되돌릴 "
                                     "때까지 이 파일들은 읽지 않습니다."),
        path, reason);
}
} // namespace

void mdlQZ415_Common::SaveLastPData(QObject* context, std::function<void(const QString& failure)> told) const
{
    lastPDataSet().commit(context, [folder = m_folder, told = std::move(told)](const WholeFile::Set::Result& r) {
        const QString failure = r.ok ? QString() : failureOfSave(folder, r.failedPath, r.reason, r.rolledBack);
        if (told)
            told(failure);
    });
}
