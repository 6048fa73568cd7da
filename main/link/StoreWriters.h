#pragma once
// Store writers: the data bytes of a write request taken from the parameter
// store, handed to the frame builders. Words are the leading number of a
// cell rounded half to even (an empty cell is 0), sent high byte first;
// texts are CP949 in a zero-padded 29-byte field. Full blocks always cover
// the fixed sizes 392, 81 and 29, whatever size a grid has.
//
// A cell that holds a value outside 0..65535 is never wrapped into a word:
// the write is refused, nothing is sent, one line goes to Err.LOG (naming the
// cell, never its value) and the writer returns false.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class ParameterStore;
class Spread;
class mdlQZ415_Common;
class mdlQZ415_Protocol;

class StoreWriters {
public:
    StoreWriters(ParameterStore& store, mdlQZ415_Protocol& protocol, const mdlQZ415_Common& common);

    bool SendUPFromGrid(int device, int n);
    // The same writes from what a request carries (its words taken when it
    // was posted; -1 a cell that held no word): a refusal names the store
    // cell the word was taken from, as above.
    bool SendUP(int device, int n, int word, const char* gridName, const char* proc);
    // All user parameters (WUP 0) from the words of a carried set.
    bool SendUPAll(int device, const QList<int>& words);
    bool SendTD(int device, int n, const QString& text);
    bool SendPD(int device, int p, const QList<int>& words, int from);
    bool SendSD(int device, int p, int s, const QList<int>& words, int from);

    // Words of the cells of a grid for a request, taken when it is posted:
    // cells (firstCol .. firstCol + count - 1, row), or (col, firstRow ..);
    // -1 for a cell that holds no word 0..65535.
    static QList<int> rowWords(const Spread& grid, int row, int firstCol, int count);
    static QList<int> columnWords(const Spread& grid, int col, int firstRow, int count);
    bool SendUPDTFromGrid(int device, int n);
    bool SendTDFromGrid(int device, int n);
    bool SendPDFromGrid(int device, int p);
    bool SendSDFromGrid(int device, int p, int s);

    // The word a cell text stands for; empty when it lies outside 0..65535.
    static std::optional<quint16> cellWord(const QString& text);

    // Error number logged for a refused value (the platform's "Overflow").
    static constexpr int ErrOverflow = 6;
    // Error number logged for an item, text, pattern or segment number outside its group.
    static constexpr int ErrSubscript = 9;

private:
    bool refuseNumber(const char* proc) const;
    // Appends the words of cells (col, row) .. of a grid; false (logged) at
    // the first cell outside 0..65535.
    bool appendWord(QByteArray& data, const Spread& grid, const char* gridName, int col, int row,
                    const char* proc) const;
    // Appends a posted word; false (logged as the cell (col, row) of gridName) when it is -1.
    bool appendPosted(QByteArray& data, int word, const char* gridName, int col, int row, const char* proc) const;

    ParameterStore& m_store;
    mdlQZ415_Protocol& m_protocol;
    const mdlQZ415_Common& m_common;
};
