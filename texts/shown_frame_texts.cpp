/*
 * Holds the wording about the frame on screen as one shared constant table, in which some rows are
 * made to be filled into others. Rows follow the member order of ShownFrameTextTable, and shown()
 * picks the language at each call.
 */
#include "texts/shown_frame_texts.h"

const ShownFrameTextTable& ShownFrameTexts() {
  // pictureOfFrame and pictureOfNoFrame start in lower case because they fill %2 of the first
  // three rows. With 6 in pictureOfFrame and 7 in readFailed the band reads "Frame 7: it could not
  // be read; shown is the picture of frame 6". Since places count from 0, the last of 100 frames
  // is "Frame 99 of 100".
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
      {"帧号 %1，%2", "frame number %1, %2"},
      {"起始帧和结束帧按在文件中的位置从0数起，与“跳转至”相同；旁边是该帧帧头的帧号和记录时间",
       "From and To count frames by their place in the file, from 0, as GoTo does; beside each, the frame number "
       "its header carries and its recorded time"},
  };
  return table;
}
