/*
 * Holds the review wording in both languages as one constant table, which the first call has ready
 * and later calls share. Rows meet their members by position alone, so the order here must follow
 * ReviewTextTable. The language is picked later, at each shown() call.
 */
#include "texts/review_texts.h"

const ReviewTextTable& ReviewTexts() {
  // The 2 s in the gap row is plain text: only the gap's length is filled in, so a change of the
  // shortened length has to be made in both columns. bookmarksTitle and bookmarksSection hold
  // equal words but are separate members; dropping one as a duplicate would shift each row after
  // it.
  static const ReviewTextTable table{
      {"倒放", "Play backwards"},
      {"按录制时的速度播放", "Play at the recorded pace"},
      {"此处录像中断%1秒：按2秒播放", "%1 s with no frame recorded: played as 2 s"},
      {"按录制速度 ×%1：越往右越快", "Recorded pace ×%1: to the right is faster"},
      {"为此帧加书签…", "Bookmark this frame…"},
      {"书签…", "Bookmarks…"},
      {"书签", "Bookmark"},
      {"第%1帧（录制于 %2）的备注：", "Note for frame %1, recorded %2:"},
      {"书签", "Bookmarks"},
      {"帧", "Frame"},
      {"帧号", "Frame number"},
      {"录制时间", "Recorded"},
      {"备注", "Note"},
      {"转到", "Go to"},
      {"删除", "Remove"},
      {"关闭", "Close"},
      {"无法保存书签！", "Can't save the bookmarks!"},
      {"书签文件无法完整读取：已保留为 %1，能读取的书签都已保留。",
       "The bookmarks file could not be read whole: it was kept as %1, and the bookmarks it could read are kept."},
      {"全屏（Esc 返回，A 拉伸）", "Full screen (Esc goes back, A stretches)"},
      {"选书签…", "A bookmark…"},
      {"第%1帧  %2  %3", "Frame %1  %2  %3"},
      {"书签", "Bookmarks"},
      {"此录像没有书签。", "No bookmarks were set on this recording."},
      {"第%1帧（帧号 %2，录制于 %3）：%4", "Frame %1 (frame number %2), recorded %3: %4"},
  };
  return table;
}
