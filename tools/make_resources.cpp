// make-resources OUTDIR: draws the splash picture (640x480 JPEG, a logo on a dark-blue
// field) and the window icon (64x64 PNG) into OUTDIR, and the icon once more at each
// size the desktop's icon theme asks for into OUTDIR/icons/.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QColor kField(0x0A, 0x1E, 0x5A);
const QColor kAccent(0x3C, 0xC8, 0xDC);

// The logo: a lens ring with a play triangle inside.
void DrawMark(QPainter& p, const QPointF& centre, double radius) {
  p.setPen(QPen(kAccent, radius * 0.16));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, radius, radius);
  QPainterPath play;
  play.moveTo(centre + QPointF(-radius * 0.32, -radius * 0.45));
  play.lineTo(centre + QPointF(radius * 0.52, 0));
  play.lineTo(centre + QPointF(-radius * 0.32, radius * 0.45));
  play.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(play);
}

// The icon: the logo on a rounded dark-blue square, drawn at `size` rather than scaled,
// so small sizes stay sharp.
QImage DrawIcon(int size) {
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kField);
  const double scale = size / 64.0;
  p.drawRoundedRect(QRectF(0, 0, size, size), 12 * scale, 12 * scale);
  DrawMark(p, QPointF(size / 2.0, size / 2.0), 22 * scale);
  return icon;
}

const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-resources OUTDIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);

  QImage splash(640, 480, QImage::Format_RGB32);
  splash.fill(kField);
  {
    QPainter p(&splash);
    p.setRenderHint(QPainter::Antialiasing);
    DrawMark(p, QPointF(320, 190), 80);
    QFont font("DejaVu Sans");
    font.setPixelSize(56);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 300, 640, 70), Qt::AlignCenter, "VANTREL");
    font.setPixelSize(22);
    font.setBold(false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(font);
    p.setPen(kAccent);
    p.drawText(QRect(0, 370, 640, 40), Qt::AlignCenter, "PLAYER");
  }
  bool ok = splash.save(out + "/splash.jpg", "JPG", 90) && DrawIcon(64).save(out + "/icon.png", "PNG") &&
            QDir(out).mkpath("icons");
  for (const int size : kIconSizes) {
    ok = ok && DrawIcon(size).save(QString("%1/icons/%2x%2.png").arg(out).arg(size), "PNG");
  }
  if (!ok) std::fprintf(stderr, "make-resources: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
