#pragma once

#include <QString>
#include <QStringList>

class Dataset;
class ListGrid;

// The list exports of the screens. Messages, questions, save dialogs and opening a
// folder go through platform/desktop; the wait cursor shows while a file is written.

// Writes the grid's shown columns (a hidden column leaves its sheet column empty) and
// every row of the dataset to a BIFF2 .xls file picked in a save dialog, then opens
// the file's folder. Does nothing unless the dataset is open and holds a row. Text a
// BIFF2 cell cannot hold (over 255 bytes, or outside GBK) is cut or replaced, and the
// operator is told so after the file is written. The list stands on its first row
// afterwards.
void ExportGridToXls(Dataset *dataset, ListGrid *grid);

// Writes the grid's shown columns and at most 65535 rows to an .xls file picked in a
// save dialog (".xls" appended when the name does not end in it), says where the file
// was written, and opens it with the desktop's spreadsheet program (saying so when
// that fails). The list stays on its row.
void ExportGridToExcel(ListGrid *grid);

// Exports the grid's shown columns and every row to a file in the format chosen in the
// save dialog: .xls, tab-separated .txt, .csv, .htm or .rtf; then opens its folder.
void ExportGrid(ListGrid *grid);

// The save dialog entries of ExportGrid, in order, and the extension of each.
QStringList exportGridFilters();
QStringList exportGridExtensions();

// The file name ExportGrid writes: the name as typed, with "." and the extension added
// unless its last characters are the extension (letter case aside).
QString exportFileName(const QString &typed, const QString &extension);
