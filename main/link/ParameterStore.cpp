#include "ParameterStore.h"

#include "DeviceList.h"

ParameterStore::ParameterStore()
    : sprdUP(1, UserParams),
      sprdUP_DT(1, UserParams),
      sprdRRP(1, RunParams),
      sprdRCV(1, CurrentValueRows),
      sprdPD(PatternItems, Patterns),
      sprdSD(SegmentItems * Segments, Patterns),
      sprdTD(1, Texts),
      sprdStatus(2, 0),
      sprdSysPass(1, 1)
{
}

void ParameterStore::rebuildRunGrids(const DeviceList& devices)
{
    for (Spread* g : {&sprdRRP, &sprdRCV}) {
        g->setMaxCols(0);
        g->setMaxCols(devices.count());
        for (int i = 0; i < devices.count(); ++i)
            g->setText(i + 1, 0, QString::number(devices.DeviceNumbers[i]));
    }
}
