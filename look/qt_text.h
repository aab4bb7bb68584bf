#pragma once

#include <QString>

#include "texts/text_table.h"

// The shown form of a text-table row, as the windows display it.
inline QString Text(const TextRow& row) { return QString::fromUtf8(row.shown()); }
