#include "texts/shown_frame_texts.h"

const ShownFrameTextTable& ShownFrameTexts() {
  static const ShownFrameTextTable table{
      {"第%1帧：该帧图像无法解码，显示的是%2", "Frame %1: the picture of this frame does not decode; shown is %2"},
      {"第%1帧：帧头已损坏，帧号和图像仍是之前的，显示的是%2",
       "Frame %1: the header is damaged, so the number and picture stay; shown is %2"},
      {"第%1帧：无法读取，显示的是%2", "Frame %1: it could not be read; shown is %2"},
      {"第%1帧的图像", "the picture of frame %1"},
      {"本录像之外的图像", "a picture from outside this recording"},
      {"该帧图像无法解码，未保存图片；其原始数据已保存到：%1",
       "The picture of this frame does not decode, so no picture was saved. Its bytes as recorded were kept in %1"},
      {"第%1帧，共%2帧（从0数起）", "Frame %1 of %2 (counted from 0)"},
      {"没有帧", "No frame"},
      {"文件：%1", "File: %1"},
  };
  return table;
}
