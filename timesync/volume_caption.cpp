#include "timesync/volume_caption.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

const QString kGap = QStringLiteral("  ");

// The width of the list's text field, where the chosen entry shows.
int TextFieldWidth(const QComboBox& list) {
  QStyleOptionComboBox opt;
  opt.initFrom(&list);
  opt.editable = list.isEditable();
  opt.frame = list.hasFrame();
  return list.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &list).width();
}

}  // namespace

QString VolumeCaption(const Volume& volume, const QFontMetrics& metrics, int width) {
  // A card mounted under its own label names it at the path's end already.
  if (volume.label.isEmpty() || volume.root.endsWith('/' + volume.label)) {
    return metrics.elidedText(volume.root, Qt::ElideLeft, width);
  }
  const QString whole = volume.label + kGap + volume.root;
  if (metrics.horizontalAdvance(whole) <= width) return whole;
  // The label takes at most half, so some of the path's end is always there too.
  const QString label = metrics.elidedText(volume.label, Qt::ElideRight, width / 2);
  const int rest = width - metrics.horizontalAdvance(label + kGap);
  return label + kGap + metrics.elidedText(volume.root, Qt::ElideLeft, rest);
}

void ShowVolumes(QComboBox& list, const std::vector<Volume>& volumes) {
  const QFontMetrics metrics(list.font());
  const int width = TextFieldWidth(list);
  for (const Volume& v : volumes) {
    list.addItem(VolumeCaption(v, metrics, width));
    list.setItemData(list.count() - 1, v.root, Qt::ToolTipRole);
  }
  QObject::connect(&list, &QComboBox::currentIndexChanged, &list,
                   [&list](int i) { list.setToolTip(list.itemData(i, Qt::ToolTipRole).toString()); });
  list.setToolTip(list.itemData(list.currentIndex(), Qt::ToolTipRole).toString());
}
