#pragma once
// Plotwise's window: the data files ("*.DAT") of one folder, and a chart of
// the file the user chooses: temperature set value, present value and output
// on the left axis, humidity set value, present value and output on the right
// one, over the time texts of the lines. The "Graph Setup" controls act on
// the chart at once; colours, visibility, margins and the data folder are kept
// in settings files in the program folder (GraphSettings). Export, printing,
// the chart picture and help are the buttons of the window.
//
// The program folder and the default data folder are handed in, so that tests
// run on folders of their own. Every failure is told to the user in one short
// message with the path (MessageBoxes, which tests answer).

#include "DataFile.h"
#include "DataFileLoader.h"
#include "Spread.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class ChartView;
class GradientLabel;
class MyCheck;
class MyText;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPagedPaintDevice;
class QPrinter;
class QPushButton;
class SpreadWidget;

class frmQZ415_GraphView : public QMainWindow {
    Q_OBJECT
public:
    frmQZ415_GraphView(const QString& programFolder, const QString& defaultDataFolder, QWidget* parent = nullptr);
    ~frmQZ415_GraphView() override;

    // Shows the window, frame included, centred in `available` (a screen's available area) at its own
    // laid-out size; where it does not fit, at the size of that area, its content scrolling. A window manager
    // that frames the window only after it is shown gets it placed again, once, when the frame is known.
    void showCentred(const QRect& available);

    // Seams for tests: the colour dialog (returns an invalid colour on
    // Cancel) and the print dialog (false on Cancel).
    using ColorChooser = std::function<QColor(QWidget* parent, const QColor& initial)>;
    using PrintDialog = std::function<bool(QWidget* parent, QPrinter& printer)>;
    void setColorChooser(ColorChooser chooser) { m_chooseColor = std::move(chooser); }
    void setPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }

    // The chart data of the file shown last.
    const DataFile& data() const { return *m_data; }
    QString dataFolder() const { return m_dataFolder; }

    // Reads the file into the chart, on other threads (every click on a name
    // in the file list reads its file, the one already chosen too): meanwhile
    // the window shows the wait cursor and takes no input but a click in the
    // file list (which ends this read and starts the next) and Close (which
    // ends it).
    // The chart keeps what it shows until a file has been read whole; on
    // failure it keeps it and the user is told. dataFileLoaded tells the end.
    void LoadDataFile(const QString& path);
    bool isLoading() const { return m_loader.isBusy(); }
    // Seam for tests: called on the reading thread once the part of the file
    // that is read is fixed, before its lines are read.
    void setReadSized(DataFileLoader::Sized sized) { m_loader.setSized(std::move(sized)); }
    void SetChartTitles();
    void ClearChart();

    // Prints the chart on a printer or a PDF writer as set up (landscape, the
    // margins), filling the printable area.
    bool printChart(QPagedPaintDevice& device);
    // The chart as drawn now.
    QPixmap chartPicture() const;

    static double MmToInch(double mm) { return mm * 0.03937; }

    // Controls, named as in the design.
    QGroupBox* fraFiles;
    QListWidget* File1;
    QLabel* Label5;
    QLabel* lblFolder;
    QPushButton* Command2;
    QPushButton* Command1;
    QPushButton* btnToExcel;
    QPushButton* btnExit;
    MyCheck* chb3D;
    MyCheck* chbScroll;
    MyCheck* chbZoom;
    SpreadWidget* sprdColor_Graph;
    MyCheck* chbBorder;
    QLabel* lblColor_Border;
    MyCheck* chbYaxis;
    SpreadWidget* sprdMargin;
    QPushButton* btnPrint;
    std::array<MyCheck*, DataFile::SeriesCount> sprdUseItem;
    QComboBox* cmbThick;
    MyText* txtG_Title;
    SpreadWidget* sprdGRP_Data;
    ChartView* ChartFX1;
    MyText* txtYMax;
    MyText* txtYMin;
    MyText* txtY2Max;
    MyText* txtY2Min;
    GradientLabel* lblMsg;
    QTimer tmrRefresh_List;

    // Hidden grid behind the visibility check boxes: cell i is "1" when series
    // i is shown; it is what UseItem.CFG holds.
    Spread& useItemGrid() { return m_useItem; }

signals:
    // A read of LoadDataFile ended (one that another choice or Close ended
    // does not): ok when the chart shows the file.
    void dataFileLoaded(const QString& path, bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void startUp();

    bool LoadFolderCfg();
    bool LoadChartColors();
    void ShowSeriesColors();
    void SaveChartColors();
    void applyVisibility();
    // Fits each value axis without typed limits to the series shown on it.
    void FitValueAxes();
    void refreshFileList();

    void File1_Click();
    void dataFileRead(const QString& path, std::shared_ptr<DataFile> data, DataFile::Error error);
    void showData(std::shared_ptr<const DataFile> data);
    // While a file is read: the wait cursor, and every control off but the
    // file list and Close.
    void setReading(bool reading);
    void endReading();
    void lblFolder_Click();
    void sprdColor_Graph_Click(int col, int row);
    void sprdUseItem_Click(int col);
    void sprdMargin_LostFocus();
    void lblColor_Border_Click();
    void chbYaxis_Click();
    void btnToExcel_Click();
    void btnPrint_Click();
    void Command1_Click();
    void Command2_Click();
    void tmrRefresh_List_Timer();

    void tell(const QString& text, const QString& path);
    // A settings file that could not be written: its path and the system's reason.
    void tellSettingsFailure(const QString& path, const QString& reason);
    void placeChartOverlays();
    // The window's size as laid out: the design's size, or more where the controls need it.
    QSize ownSize() const;
    // Sizes and places the window with its frame (as far as it is known) in m_placeArea.
    void placeOnArea();

    QString m_programFolder;
    QString m_defaultDataFolder;
    QString m_dataFolder;
    std::shared_ptr<const DataFile> m_data = std::make_shared<DataFile>(); // shared with the chart
    Spread m_colors{DataFile::SeriesCount, 1};
    Spread m_margins{4, 1};
    Spread m_useItem{DataFile::SeriesCount, 1};
    Spread m_grpData{0, 0};
    // Lowest and highest value of each series charted (NaN: none).
    std::array<std::pair<double, double>, DataFile::SeriesCount> m_seriesExtremes{};
    // A limit was typed for the left or right axis: it keeps what was typed.
    std::array<bool, 2> m_typedLimits{};
    QWidget* m_chartArea = nullptr;
    QWidget* m_content = nullptr; // everything in the window, in a scroll area
    QRect m_placeArea;            // where showCentred placed the window
    bool m_awaitingFrame = false; // shown with no frame known yet: placed again when it comes
    ColorChooser m_chooseColor;
    PrintDialog m_printDialog;
    DataFileLoader m_loader{[this](const QString& path, std::shared_ptr<DataFile> data, DataFile::Error error) {
        dataFileRead(path, std::move(data), error);
    }};
    std::vector<QWidget*> m_offWhileReading; // controls turned off by setReading
    bool m_reading = false;
    QObject* m_fileListViewport = nullptr; // compared only: it may be gone in the window's destruction
    bool m_readSincePress = false;         // the file list's choice changed since the last press in it
};
