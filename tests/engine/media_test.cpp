/*
 * Checks the media accessors that load pictures and sounds from the resources folder and keep
 * them: each reads the file with its own name once and then hands back the same object. A picture
 * that is missing or damaged is tried again on later calls. A sound that fails on its first call
 * stays missing. ButtonCursor is read from Application.rsrc and retried until it is found, and
 * ReleaseMediaCaches lets go of the sounds and the cursor but keeps the pictures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "engine/Media.h"
#include "framework/Application.h"
#include "tests/support/EngineFixtures.h"

using testsupport::ResourcesFolder;

namespace {

// Pairs a file name with the accessor that should read it, so the tests can loop over every
// picture and every sound.
struct PictureAccessor {
  const char* file;
  std::function<fw::Ref<fw::Picture>()> get;
};
struct SoundAccessor {
  const char* file;
  std::function<fw::Ref<fw::Sound>()> get;
};

// Built once on first use. The position of each entry sets the width of its test picture below.
const std::vector<PictureAccessor>& Pictures() {
  static const std::vector<PictureAccessor> all = {
      {"IconPict.png", IconPict},
      {"DrevakonPict.png", DrevakonPict},
      {"TargetSystemPict.png", TargetSystemPict},
      {"BackPict.png", BackPict},
      {"ButtonPictN.png", ButtonPictN},
      {"ButtonPictR.png", ButtonPictR},
      {"ButtonPictD.png", ButtonPictD},
      {"ButtonPictM.png", ButtonPictM},
      {"PushPict.png", PushPict},
      {"StartBtnPictN.png", StartBtnPictN},
      {"StartBtnPictR.png", StartBtnPictR},
      {"ResetBtnPictN.png", ResetBtnPictN},
      {"ResetBtnPictR.png", ResetBtnPictR},
      {"Tile0Pict.png", Tile0Pict},
      {"Tile1Pict.png", Tile1Pict},
      {"Tile2Pict.png", Tile2Pict},
      {"CompletePict.png", CompletePict},
      {"Tile3Pict.png", Tile3Pict},
  };
  return all;
}

const std::vector<SoundAccessor>& Sounds() {
  static const std::vector<SoundAccessor> all = {
      {"SilenceSnd.wav", SilenceSnd}, {"SoundVolSnd.wav", SoundVolSnd}, {"PushSnd.wav", PushSnd},
      {"BlockSnd.wav", BlockSnd},     {"CompleteSnd.wav", CompleteSnd},
  };
  return all;
}

// Sample frames, found by dividing the number of interleaved samples by the channel count.
size_t Frames(const fw::Ref<fw::Sound>& s) { return s->Data()->samples.size() / s->Data()->channels; }

}  // namespace

// Each accessor reads the file named after it, and keeps what it read.
TEST(Media, EveryAccessorLoadsItsOwnFileOnceAndSharesIt) {
  ResourcesFolder res;
  // Picture i is i+1 pixels wide, so a matching width shows that the accessor read its own file
  // and not another's.
  for (size_t i = 0; i < Pictures().size(); ++i)
    res.Write(Pictures()[i].file, testsupport::SolidPng(static_cast<int>(i) + 1, 3, fw::RGB(10, 20, 30)));
  // For the same reason, sound i has 100 × (i+1) frames.
  for (size_t i = 0; i < Sounds().size(); ++i)
    res.Write(Sounds()[i].file, testsupport::MakeWav(100 * (static_cast<int>(i) + 1)));

  for (size_t i = 0; i < Pictures().size(); ++i) {
    SCOPED_TRACE(Pictures()[i].file);
    auto p = Pictures()[i].get();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), static_cast<int32_t>(i) + 1);
    // A second call that returns the same object shows that the result is cached.
    EXPECT_EQ(Pictures()[i].get().get(), p.get());
  }
  for (size_t i = 0; i < Sounds().size(); ++i) {
    SCOPED_TRACE(Sounds()[i].file);
    auto s = Sounds()[i].get();
    ASSERT_TRUE(s);
    EXPECT_EQ(Frames(s), 100 * (i + 1));
    EXPECT_EQ(Sounds()[i].get().get(), s.get());
  }

  // Once loaded, nothing is read again: the files may go.
  for (const auto& p : Pictures()) res.Remove(p.file);
  for (const auto& s : Sounds()) res.Remove(s.file);
  for (const auto& p : Pictures()) EXPECT_TRUE(p.get()) << p.file;
  for (const auto& s : Sounds()) EXPECT_TRUE(s.get()) << s.file;
}

TEST(Media, MissingSoundStaysMissingButMissingPictureLoadsOnceAdded) {
  ResourcesFolder res;
  // Both are asked for before their files exist.
  EXPECT_FALSE(PushSnd());
  EXPECT_FALSE(BackPict());

  res.Write("PushSnd.wav", testsupport::MakeWav(200));
  res.Write("BackPict.png", testsupport::SolidPng(236, 216, fw::RGB(1, 2, 3)));
  // The sound failed on its first call and stays missing even with its file in place, while the
  // picture is read now.
  EXPECT_FALSE(PushSnd());
  auto back = BackPict();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Width(), 236);
  EXPECT_EQ(back->Graphics()->Pixel(100, 100), fw::RGB(1, 2, 3));

  // A sound that loaded on its first call is unaffected by the other's fate.
  res.Write("BlockSnd.wav", testsupport::MakeWav(200));
  EXPECT_TRUE(BlockSnd());
}

TEST(Media, MissingResourcesFolderGivesNilAndAPictureIsFoundLater) {
  testsupport::TempDir dir;
  const std::string folder = dir.File("resources");
  fw::SetResourcesFolder(folder);  // does not exist yet
  EXPECT_FALSE(SilenceSnd());
  EXPECT_FALSE(IconPict());

  // Once the folder exists and both files are in it, only the picture is read, because the sound
  // has already failed once.
  std::filesystem::create_directory(folder);
  testsupport::WriteFile(folder + "/IconPict.png", testsupport::SolidPng(32, 32, fw::RGB(0, 0, 255)));
  testsupport::WriteFile(folder + "/SilenceSnd.wav", testsupport::MakeWav(100));
  EXPECT_TRUE(IconPict());
  EXPECT_FALSE(SilenceSnd());
  fw::SetResourcesFolder("");
}

TEST(Media, DamagedFilesGiveNilWithoutHarm) {
  ResourcesFolder res;
  const std::string png = testsupport::SolidPng(64, 64, fw::RGB(9, 9, 9));
  const std::string wav = testsupport::MakeWav(1000);
  res.Write("BackPict.png", "");                                     // zero bytes
  res.Write("IconPict.png", "this is plain text, not a picture");    // not a PNG
  res.Write("PushPict.png", png.substr(0, 20));                      // cut inside the header
  res.Write("PushSnd.wav", "");                                      // zero bytes
  res.Write("BlockSnd.wav", wav.substr(0, 30));                      // cut inside the header
  res.Write("CompleteSnd.wav", png);                                 // a picture, not a sound
  std::filesystem::create_directory(res.path() + "/Tile0Pict.png");  // a folder of that name
  std::filesystem::create_directory(res.path() + "/SoundVolSnd.wav");

  // Each damaged file gives no object, and so do the folders named like a picture and like a
  // sound.
  EXPECT_FALSE(BackPict());
  EXPECT_FALSE(IconPict());
  EXPECT_FALSE(PushPict());
  EXPECT_FALSE(Tile0Pict());
  EXPECT_FALSE(PushSnd());
  EXPECT_FALSE(BlockSnd());
  EXPECT_FALSE(CompleteSnd());
  EXPECT_FALSE(SoundVolSnd());

  // Mended pictures load on the next call.
  res.Write("BackPict.png", png);
  EXPECT_TRUE(BackPict());
}

TEST(Media, ButtonCursorIsTriedUntilFoundAndThenKept) {
  ResourcesFolder res;
  auto appl = fw::New<Appl>();
  // The cursor tests register an application object first and clear it again at the end.
  fw::RuntimeRegisterAppObject(appl);

  EXPECT_FALSE(ButtonCursor());  // no resource file
  // Asked twice with no file, so a failed lookup is not kept.
  EXPECT_FALSE(ButtonCursor());
  res.Write("Application.rsrc", testsupport::MakeResourceFile(168));
  auto cursor = ButtonCursor();
  ASSERT_TRUE(cursor);
  // The cached cursor is still returned after the file is removed.
  res.Remove("Application.rsrc");
  EXPECT_EQ(ButtonCursor().get(), cursor.get());

  // Drops the cached cursor so that later tests start without it.
  ReleaseMediaCaches();
  fw::RuntimeRegisterAppObject(nullptr);
}

TEST(Media, ButtonCursorIsNilWhenTheResourceFileLacksCursor168) {
  ResourcesFolder res;
  auto appl = fw::New<Appl>();
  fw::RuntimeRegisterAppObject(appl);
  // A resource file made with 200 instead of 168 gives no cursor, on each call.
  res.Write("Application.rsrc", testsupport::MakeResourceFile(200));
  EXPECT_FALSE(ButtonCursor());
  EXPECT_FALSE(ButtonCursor());
  fw::RuntimeRegisterAppObject(nullptr);
}

TEST(Media, ReleaseLetsGoOfSoundsAndCursorButKeepsPictures) {
  ResourcesFolder res;
  auto appl = fw::New<Appl>();
  fw::RuntimeRegisterAppObject(appl);
  for (const auto& s : Sounds()) res.Write(s.file, testsupport::MakeWav(100));
  res.Write("Application.rsrc", testsupport::MakeResourceFile(168));
  res.Write("Tile1Pict.png", testsupport::SolidPng(192, 192, fw::RGB(0, 255, 0)));

  // Weak pointers watch the cached objects without keeping them alive, so their expiry after the
  // release shows that the caches held the last references.
  std::vector<std::weak_ptr<fw::Sound>> sounds;
  for (const auto& s : Sounds()) sounds.push_back(s.get());
  std::weak_ptr<fw::MouseCursor> cursor = ButtonCursor();
  std::weak_ptr<fw::Picture> tile = Tile1Pict();
  ASSERT_FALSE(cursor.expired());
  ASSERT_FALSE(tile.expired());

  ReleaseMediaCaches();
  for (size_t i = 0; i < sounds.size(); ++i) EXPECT_TRUE(sounds[i].expired()) << Sounds()[i].file;
  EXPECT_TRUE(cursor.expired());
  EXPECT_FALSE(tile.expired());
  // A released sound is not read again.
  EXPECT_FALSE(PushSnd());
  fw::RuntimeRegisterAppObject(nullptr);
}
