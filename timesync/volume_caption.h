#pragma once

#include <QString>

#include "timesync/volumes.h"

class QComboBox;
class QFontMetrics;

// The drive list's entry for `volume` in `width` pixels of `metrics`: its label, then
// the end of its root path, which is what tells cards apart where every path starts
// alike (/media/user/...). Whatever does not fit goes from the path's start; a path
// that ends in the label shows the label there only.
QString VolumeCaption(const Volume& volume, const QFontMetrics& metrics, int width);

// Fills `list` with an entry for each of `volumes`, fitted to the list's text field,
// each with its whole root path as tooltip; the list's own tooltip follows the entry
// chosen.
void ShowVolumes(QComboBox& list, const std::vector<Volume>& volumes);
