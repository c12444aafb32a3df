// makeresources: draws the game's pictures, synthesises its sounds and
// writes its resource file, always to the same bytes.
//
//   makeresources <output folder> [--sheet <contact sheet.png>]

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QRgb>
#include <cmath>
#include <cstdio>
#include <exception>

#include "Art.h"
#include "ContactSheet.h"
#include "Pictures.h"
#include "ResourceFile.h"
#include "Sounds.h"

namespace {

// Resource ID under which the pointing-hand cursor is stored as a CURS resource in
// Application.rsrc.
constexpr int16_t kButtonCursorId = 168;

// Truncate makes a shorter new file fully replace an older, longer one; a failed open or a short
// write prints an error and returns false.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "makeresources: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// PNG stores straight alpha. Qt's own conversion from premultiplied pixels
// uses the processor's approximate reciprocal where it has SSE4.1, whose
// result differs between processors, so a channel that lands exactly on a
// half (such as 31 * 255 / 102 = 77.5) rounds down on some machines and up
// on others. qUnpremultiply is integer arithmetic and rounds halves up
// everywhere.
QImage StraightAlpha(const QImage& image) {
  // Only premultiplied images are converted; any other format is written unchanged.
  if (image.format() != QImage::Format_ARGB32_Premultiplied) return image;
  QImage straight = image;
  // Relabels the pixels without converting them, so the loop below can unpremultiply each one
  // itself; the non-const scanLine gives straight its own pixel data, leaving the caller's image
  // premultiplied.
  straight.reinterpretAsFormat(QImage::Format_ARGB32);
  for (int y = 0; y < straight.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(straight.scanLine(y));
    for (int x = 0; x < straight.width(); ++x) line[x] = qUnpremultiply(line[x]);
  }
  return straight;
}

bool WritePng(const QString& path, const QImage& image) {
  QImageWriter writer(path, "png");
  if (!writer.write(StraightAlpha(image))) {
    std::fprintf(stderr, "makeresources: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
  }
  return true;
}

// Prints -inf for silence instead of taking the log of zero.
QString Decibels(double v) { return v > 0 ? QString::number(20 * std::log10(v), 'f', 1) : QString("-inf"); }

// Loads the font before anything is drawn, creates the folder, then writes the pictures, sounds
// and resource file in turn; the first failure returns 1 and leaves the files already written in
// place.
int Run(const QString& outDir, const QString& sheetPath) {
  QString error;
  if (!art::LoadJapaneseFont(&error)) {
    std::fprintf(stderr, "makeresources: %s\n", qPrintable(error));
    return 1;
  }
  if (!QDir().mkpath(outDir)) {
    std::fprintf(stderr, "makeresources: cannot make the folder %s\n", qPrintable(outDir));
    return 1;
  }
  const QDir dir(outDir);

  // Pictures and sounds are kept for the contact sheet at the end rather than being regenerated.
  const std::vector<NamedPicture> pictures = DrawPictures();
  for (const NamedPicture& pic : pictures) {
    if (!WritePng(dir.filePath(pic.name + ".png"), pic.image)) return 1;
    std::printf("%-20s %3d x %3d\n", qPrintable(pic.name + ".png"), pic.image.width(), pic.image.height());
  }

  const std::vector<NamedSound> sounds = SynthesiseSounds();
  for (const NamedSound& snd : sounds) {
    if (!WriteBytes(dir.filePath(snd.name + ".wav"), WaveFile(snd.samples))) return 1;
    const Level level = Measure(snd.samples);
    std::printf("%-20s %4d ms  peak %6s dBFS  loudness %6s dBFS\n", qPrintable(snd.name + ".wav"),
                static_cast<int>(snd.samples.size() * 1000 / kSampleRate), qPrintable(Decibels(level.peak)),
                qPrintable(Decibels(level.loudness)));
  }

  const Cursor hand = PointingHand();
  if (!WriteBytes(dir.filePath("Application.rsrc"),
                  ResourceFile({{"CURS", kButtonCursorId, CursorResource(hand)}}))) {
    return 1;
  }
  std::printf("%-20s CURS %d, hot spot row %d column %d\n", "Application.rsrc", kButtonCursorId, hand.hotRow,
              hand.hotColumn);

  // The contact sheet is optional; its folder is created first, since it may lie outside the
  // output folder.
  if (!sheetPath.isEmpty()) {
    if (!QDir().mkpath(QFileInfo(sheetPath).absolutePath())) {
      std::fprintf(stderr, "makeresources: cannot make the folder of %s\n", qPrintable(sheetPath));
      return 1;
    }
    if (!WritePng(sheetPath, DrawContactSheet(pictures, hand, sounds))) return 1;
    std::printf("contact sheet        %s\n", qPrintable(sheetPath));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  QString outDir, sheetPath;
  const QStringList args = app.arguments().mid(1);
  // --sheet consumes the next argument and the first argument not starting with a dash becomes the
  // folder; anything else, such as a second folder, an unknown option or a trailing --sheet after
  // the folder, clears outDir to force the usage message.
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--sheet" && i + 1 < args.size()) {
      sheetPath = args[++i];
    } else if (outDir.isEmpty() && !args[i].startsWith("-")) {
      outDir = args[i];
    } else {
      outDir.clear();
      break;
    }
  }
  // Exit code 2 means bad arguments; Run returns 1 for any failure while working.
  if (outDir.isEmpty()) {
    std::fprintf(stderr, "usage: makeresources <output folder> [--sheet <contact sheet.png>]\n");
    return 2;
  }
  // Exceptions thrown while drawing or writing become an error message and exit code 1.
  try {
    return Run(outDir, sheetPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "makeresources: %s\n", e.what());
    return 1;
  }
}
