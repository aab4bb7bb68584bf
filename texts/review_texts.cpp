#include "texts/review_texts.h"

const ReviewTextTable& ReviewTexts() {
  static const ReviewTextTable table{
      {"倒放", "Play backwards"},
      {"按录制时的速度播放", "Play at the recorded pace"},
      {"此处录像中断%1秒：按2秒播放", "%1 s with no frame recorded: played as 2 s"},
      {"按录制速度 ×%1：越往右越快", "Recorded pace ×%1: to the right is faster"},
  };
  return table;
}
