#include "window_fixture.h"

#include <QFile>
#include <QLabel>
#include <QUrl>
#include <filesystem>

QByteArray SplashBytes() {
  QFile f(VANTREL_SOURCE_DIR "/resources/splash.jpg");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WindowTest::SetUp() {
  state.paths = PathsFromStartDir(dir.path());
  form = std::make_unique<TForm1>(state, prompts, SplashBytes());
  form->openFolder = [](const QUrl&) { ADD_FAILURE() << "file manager opened unexpectedly"; };
  form->delay = [this](int ms) {
    delays.push_back(ms);
    shownAtDelay.push_back(ShownFrame());
    if (duringDelay) duringDelay(static_cast<int>(delays.size()));
  };
}

void WindowTest::TearDown() { form.reset(); }

std::string WindowTest::OpenRecordingFile(const RecordingSpec& spec, const std::string& name) {
  const std::string path = dir.file(name);
  EXPECT_TRUE(WriteRecording(path, spec));
  prompts.files.push_back(path);
  form->BitBtn1Click();
  return path;
}

std::string WindowTest::OpenRecordingFile(int frames, const std::string& name) {
  RecordingSpec spec;
  spec.frames = frames;
  return OpenRecordingFile(spec, name);
}

int WindowTest::ShownFrame() const { return form->Label1->text().toInt(); }
