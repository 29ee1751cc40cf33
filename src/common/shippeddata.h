#pragma once
// Where the data shipped with the program (the map pictures under "Map",
// the cluster host list "host.lst") is found, wherever the program was built or installed: beside an
// installed program in its share folder ("../share/quillborovance" from the
// program's folder, as `cmake --install` lays it out), else in the source
// tree the program was built from (a path compiled in, for a build folder
// anywhere).

#include <QString>
#include <QStringList>

namespace quill {

// The shipped-data folders that exist, the installed one first.
// `programDir`: the folder of the running program.
QStringList shippedDataDirs(const QString &programDir);

// Their "Map" folders that exist, in the same order.
QStringList shippedMapDirs(const QString &programDir);

} // namespace quill
