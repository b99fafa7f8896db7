// DownloaderModel::loadLanguage: the model's `strings` filled from a bundle, kept on a bad one.
#include <gtest/gtest.h>

#include "model/downloader_model.h"
#include "utility/ui_dispatcher.h"

TEST(ModelLanguage, LoadLanguageFillsStringsAndKeepsThemOnFailure) {
  // The dispatcher singleton is created before the model instance is obtained.
  UiDispatcher::instance();
  DownloaderModel* model = DownloaderModel::instance();
  // Cleared so that the size check counts only what this bundle adds.
  model->strings.clear();
  EXPECT_TRUE(model->loadLanguage(
      L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><StringBundle ver=\"100\">"
      L"<String id=\"sure\">\x786E\x5B9A</String><String>skipped</String></StringBundle>"));
  EXPECT_EQ(L"\x786E\x5B9A", model->strings[L"sure"]);
  // The String without an id is skipped, which leaves exactly one entry.
  EXPECT_EQ(1u, model->strings.size());
  // An unclosed root and an empty text both fail and leave the earlier entry as it was;
  // destroyInstance at the end gives later tests a fresh model.
  EXPECT_FALSE(model->loadLanguage(L"<StringBundle><String id=\"sure\">x</String>"));
  EXPECT_FALSE(model->loadLanguage(L""));
  EXPECT_EQ(L"\x786E\x5B9A", model->strings[L"sure"]);
  DownloaderModel::destroyInstance();
}
