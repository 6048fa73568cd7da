// The grid file reader (the store's own files, the parameter sets, the lock
// record, Plotwise's grids): a load either takes the whole file or leaves the
// grid as it was.

#include "FuzzInput.h"
#include "Spread.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzinput::writeFile(QStringLiteral("grid"), data, size);
    if (path.isEmpty())
        return 0;
    // A grid of a fixed shape (as the store's) and one that takes the file's shape.
    for (Spread grid : {Spread(3, 4), Spread(1, 1)}) {
        grid.setText(1, 1, QStringLiteral("before"));
        const QByteArray before = grid.gridFileBytes(false);
        if (!grid.loadGridFile(path) && grid.gridFileBytes(false) != before)
            std::abort(); // a refused file changed the grid
        // What loaded saves and loads back the same.
        const QByteArray saved = grid.gridFileBytes(false);
        Spread again(grid.maxCols(), grid.maxRows());
        const QString copy = fuzzinput::writeFile(QStringLiteral("grid2"), reinterpret_cast<const uint8_t*>(saved.constData()),
                                                  size_t(saved.size()));
        if (!copy.isEmpty() && (!again.loadGridFile(copy) || again.gridFileBytes(false) != saved))
            std::abort();
    }
    return 0;
}
