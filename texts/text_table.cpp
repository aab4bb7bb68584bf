/*
 * Holds the two-language wording of the windows, the report and the command lines as constant
 * tables, each handed out by reference from its own function. A table is a function-local static,
 * ready by the end of the first call, shared by later callers and alive until the program ends. No
 * language is chosen here: a row carries both strings, and shown() picks one at each call, so a
 * table may be built before SetShownLanguage runs. Rows meet their members by position alone, and
 * as the members share one type, two swapped rows still compile and show the wrong text.
 */
#include "texts/text_table.h"

// FaultText and FrameCountText take their words from here. A count goes into recordStopped already
// worded, so FrameCountText(12) and a path give "12 frames recorded into" and the path; a bare 12
// would lose its unit.
const TextTable& MainTexts() {
  // A new member needs its row at the same place in this list. One row too few still compiles: the
  // last member is left with null pointers, which FillText cannot turn into a string. A comma lost
  // between the two columns joins them into one Chinese string and leaves the English one null.
  static const TextTable table{
      {"Vantrel播放器", "Vantrel Player"},
      {"播      放", "Play"},
      {"暂      停", "Pause"},
      {"加载文件", "Load File"},
      {"提取图片", "Capture"},
      {"打开图片库", "Open directory"},
      {"录制", "Record"},
      {"停止", "Stop"},
      {"录像文件信息", "File information"},
      {"最后帧", "Last frame"},
      {"总帧数", "Total frame"},
      {"图片存储于：", "Picture save to: "},
      {"跳转至", "GoTo"},
      {"关于", "About"},
      {"其他功能", "Other functions"},
      {"同步时间", "Sync time"},
      {"版本:V2.8(2010/04/02)", "Version:V2.8 (2010/04/02)"},
      {"版权所有 (C) Vantrel 播放器开发组", "Copyright (C) the Vantrel Player team"},
      {"Vantrel 播放器帮助页面", "Vantrel Player help page"},
      {"你还没加载文件呢！", "Please Load file!"},
      {"播放完成！", "play finished!"},
      {"录像文件打开错误！", "file error!"},
      {"图片不能保存！", "Can't save the picture!"},
      {"录制文件不能建立！", "Can't create the record file!"},
      {"录制文件写入错误！", "Can't write the record file!"},
      {"播放位置", "Playback position"},
      {"播放速度", "Playback speed"},
      {"跳转帧号", "Go to frame"},
      {"七位数字的帧号，输入后跳转到该帧",
       "The frame number in seven digits; the frame is shown as soon as it is typed"},
      {"图像", "Picture"},
      {"1帧", "1 frame"},
      {"%1帧", "%1 frames"},
      {"之前的录制文件无法另存，未开始录制！", "Can't keep the previous record file, so nothing is recorded!"},
      {"已录制%1，存于：%2", "%1 recorded into %2"},
      {"之前的录制（%1）已另存为：%2", "The previous recording (%1) was kept as %2"},
  };
  return table;
}

// timeSyncTo ends in a colon and insertCard begins with a comma: they are worded as the two ends
// of one sentence around a place name. The name timesync.bin is plain text in both columns of the
// hint and has to follow any change of the file written.
const TimeSyncTextTable& TimeSyncTexts() {
  static const TimeSyncTextTable table{
      {"Vantrel播放器", "Vantrel Player"},
      {"时间传递", "Express time"},
      {"时间传输至：", "Time sync to: "},
      {",请尽快将SD卡插入Vantrel中同步时间!", ", Insert the SD Card into the Vantrel for time sync up!"},
      {"文件不能建立，请确定选择的磁盘驱动器是否正确！", "Can't create the file, please check your disc!"},
      {"把电脑当前的日期和时间写入所选磁盘根目录的timesync.bin，供Vantrel读取",
       "Writes the PC's date and time to timesync.bin at the root of the chosen drive, for the Vantrel to take"},
  };
  return table;
}

// These rows name keys but bind none, so a changed shortcut has to be changed here in both columns
// as well. In speedSliderValue the two numbers belong together: a wait of 40 ms goes with 1000 /
// 40 = 25 frames a second.
const KeyTextTable& KeyTexts() {
  static const KeyTextTable table{
      {"加载文件 (Ctrl+O)", "Load File (Ctrl+O)"},
      {"播放 / 暂停 (空格键)；L 向前播放，J 倒放，K 暂停",
       "Play / Pause (Space); L plays, J plays backwards, K pauses"},
      {"后退一帧 (左方向键、逗号键，或按住 K 再按 J)", "One frame back (Left arrow, comma, or J with K held)"},
      {"前进一帧 (右方向键、句号键，或按住 K 再按 L)", "One frame forward (Right arrow, period, or L with K held)"},
      {"退出", "Quit"},
      {"输入7位数字：0000042 显示第42帧", "Type 7 digits: 0000042 shows frame 42"},
      {"播放速度：越往右越快", "Playback speed: to the right is faster"},
      {"帧间隔%1毫秒，每秒最多%2帧", "%1 ms between frames, at most %2 frames a second"},
  };
  return table;
}

// The value order differs between rows. In most of them %1 is a frame, but clockBack and
// clockForward take the amount first and the frame second: "5 s" and "120" give "clock goes back 5
// s at frame 120". The Chinese column names the frame first, which the numbered places allow
// without another call. In numberJump both values are frame numbers from the headers, not places
// in the file.
const SliderHintTextTable& SliderHintTexts() {
  // The legend rows spell out shape and colour, so they have to be kept in step with the marks as
  // drawn.
  static const SliderHintTextTable table{
      {"第%1帧", "frame %1"},
      {"帧号 %1", "frame number %1"},
      {"第%1帧：数据块损坏", "frame %1: damaged block"},
      {"第%1–%2帧：数据块损坏", "frames %1–%2: damaged blocks"},
      {"帧号从%1跳到%2", "frame number jumps from %1 to %2"},
      {"第%1–%2帧：帧号不连续", "frames %1–%2: frame numbers out of sequence"},
      {"第%2帧处时钟倒退%1", "clock goes back %1 at frame %2"},
      {"第%2帧处时钟向前跳%1", "clock jumps forward %1 at frame %2"},
      {"第%1–%2帧：时钟不连续", "frames %1–%2: clock out of sequence"},
      {"第%1帧：图像长度超出其数据块", "frame %1: picture length runs past its block"},
      {"第%1–%2帧：图像长度超出其数据块", "frames %1–%2: picture lengths run past their blocks"},
      {"第%1帧：已过末尾，最后一帧是第%2帧", "frame %1: past the end, the last frame is %2"},
      {"■ 红色方块：数据块损坏，该帧无法显示", "■ red block: damaged, the frame does not show"},
      {"▼ 蓝色下三角：帧号不连续", "▼ blue triangle down: frame numbers"},
      {"◀ 紫色左三角：时钟倒退", "◀ purple triangle left: clock goes back"},
      {"▶ 绿色右三角：时钟向前跳", "▶ green triangle right: clock jumps forward"},
      {"□ 橙色空心方块：图像长度超出数据块，该帧仍可显示",
       "□ orange outline: picture length runs past its block, the frame shows"},
      {"第%1帧：图像无法解码", "frame %1: the picture does not decode"},
      {"第%1–%2帧：图像无法解码", "frames %1–%2: the pictures do not decode"},
      {"◆ 天蓝色菱形：图像不是JPEG或其文件头无法解析，该帧的帧号和时间显示在前一帧的图像上",
       "◆ sky-blue diamond: the picture is not a JPEG or its headers do not parse; the frame's number and time "
       "show over the previous picture"},
  };
  return table;
}

// The percent sign after %1 is plain text. FillText turns "%1 %" with "150" into "150 %" and
// stops, as nothing follows the last sign; in the longer row a colon follows it, which is no
// digit, so it stays too. A digit put right after it would be taken for a place. The middle of a
// 640 × 480 picture at 200 % reads columns 161–480 and rows 121–360.
const ZoomTextTable& ZoomTexts() {
  static const ZoomTextTable table{
      {"%1 %", "%1 %"},
      {"放大至%1 %：显示%6 × %7图像中第%2–%3列、第%4–%5行像素",
       "Zoomed in to %1 %: pixel columns %2–%3 and rows %4–%5 of the %6 × %7 picture"},
  };
  return table;
}

// For a time that occurs 3 times, occursFirst, occursNext and occursLast word the first, second
// and third showing; just occursNext takes a second value, which one is shown. These rows quote
// the caption of the go row, so renaming that button means editing them too. In noSuchDay %2 is
// the length of the month, not the day typed: 2010/02/30 is answered with 28.
const GoToTimeTextTable& GoToTimeTexts() {
  // The limits 2000 and 2255 and the sample date are plain text, to be kept in step with the years
  // and the format that the dialog accepts.
  static const GoToTimeTextTable table{
      {"转到时间…", "Go to time…"},
      {"转到时间", "Go to time"},
      {"记录的日期和时间：", "Recorded date and time:"},
      {"第一帧记录时间：%1", "First frame recorded: %1"},
      {"最后一帧记录时间：%1", "Last frame recorded: %1"},
      {"转到", "Go"},
      {"关闭", "Close"},
      {"此时间出现%1次：显示的是第一次；再按“转到”显示下一次",
       "This time occurs %1 times: shown is the first; Go again for the next"},
      {"此时间出现%1次：显示的是第%2次；再按“转到”显示下一次",
       "This time occurs %1 times: shown is number %2; Go again for the next"},
      {"此时间出现%1次：显示的是最后一次；再按“转到”回到第一次",
       "This time occurs %1 times: shown is the last; Go again for the first"},
      {"此时间早于第一帧：显示的是第一帧", "This time is before the first frame's: shown is the first frame"},
      {"此时间晚于所有帧：显示的是最后一帧", "This time is after every frame's: shown is the last frame"},
      {"此录像没有可读的记录时间", "No frame of this recording has a recorded time"},
      {"帧头尚未全部读取：后面可能还有此时间",
       "Not every frame header has been read yet: the time may occur again later"},
      {"请按帧上显示的格式输入完整的日期和时间：2010/04/02 15:30:12",
       "Type the whole date and time as the frame shows it: 2010/04/02 15:30:12"},
      {"没有%1年：录像机的年份从2000到2255", "There is no year %1 on the recorder: its years go from 2000 to 2255"},
      {"%1不是日期：没有%2月", "%1 is not a date: there is no month %2"},
      {"%1不是日期：该月只有%2天", "%1 is not a date: that month has %2 days"},
      {"%1不是一天中的时间", "%1 is not a time of day"},
      {"%1没有记录帧；显示的是下一帧，记录于%2", "No frame was recorded at %1; shown is the next one, recorded at %2"},
  };
  return table;
}

// In noSuchFrame %1 is the last valid frame, 99 for a recording of 100. videoFile gives its %2 no
// unit, so the value has to bring one, as "12 frames" from FrameCountText does. oneSkipped has the
// count written out and uses %2 alone, so it can be filled with the same two values as
// someSkipped: FillText drops a value that has no place in the text.
const ExportTextTable& ExportTexts() {
  static const ExportTextTable table{
      {"导出视频…", "Export video…"},
      {"导出视频", "Export video"},
      {"起始帧", "From frame"},
      {"结束帧", "To frame"},
      {"保存为", "Save as"},
      {"浏览…", "Browse…"},
      {"导出", "Export"},
      {"取消", "Cancel"},
      {"起始帧在结束帧之后。", "From frame is after To frame."},
      {"没有这一帧：帧号从0到%1。", "No such frame: frames go from 0 to %1."},
      {"该名称已存在，请另选一个名称。", "A file of that name exists already; choose another name."},
      {"请输入保存的文件名。", "Give the name to save as."},
      {"正在导出视频", "Exporting video"},
      {"第%1帧，共%2帧（每秒%3帧）", "Frame %1 of %2 (%3 frames a second)"},
      {"正在写入磁盘…", "Writing to the disk…"},
      {"视频存储于：", "Video save to: "},
      {"视频保存失败！", "Can't save the video!"},
      {"这一段的每个帧头都已损坏，没有可导出的帧。",
       "Every header in this stretch is damaged: there is no frame to export."},
      {"无法读取录像文件：未保存任何文件。", "The recording could not be read: nothing was saved."},
      {"导出期间录像文件已被更改：未保存任何文件。", "The recording changed while it was exported: nothing was saved."},
      {"目标磁盘空间不足：需要%1 GB，可用%2 GB。", "Not enough space on the target: %1 GB needed, %2 GB free."},
      {"视频将有%1 GB，超过FAT32存储卡单个文件可容纳的4 GB：请选择较短的片段或其他目标。",
       "The video would be %1 GB, more than the 4 GB a FAT32 card holds in one file: choose a shorter stretch or "
       "another target."},
      {"写入视频时目标磁盘已满：未保存任何文件。",
       "The target filled up while the video was written: nothing was saved."},
      {"视频超过目标磁盘单个文件的大小上限：请选择较短的片段或其他目标。",
       "The video is larger than the target takes in one file: choose a shorter stretch or another target."},
      {"目标文件系统不接受文件名中的“%1”：请另选一个名称。",
       "The target's file system does not take “%1” in a file name: choose another name."},
      {"无法将视频写入目标：未保存任何文件。", "The video could not be written to the target: nothing was saved."},
      {"保存的名称是文件夹，没有文件名：请输入文件名。",
       "The name to save as is a folder, with no file name: give a file name."},
      {"没有文件夹“%1”：请选择已有的文件夹。", "There is no folder “%1”: choose a folder that exists."},
      {"正在导出视频。取消导出并退出吗？", "An export is in progress. Cancel it and quit?"},
      {"%1：视频，%2", "%1: the video, %2"},
      {"%1：字幕，每帧的帧号、日期和时间", "%1: subtitles, each frame's number, date and time under its picture"},
      {"%1：片段中的每个数据块、其图片的SHA-256及其导出结果",
       "%1: every block of the stretch, its picture's SHA-256 and what became of it"},
      {"%1：视频、字幕和帧列表的SHA-256，复制后用于核对",
       "%1: the SHA-256 of the video, the subtitles and the frame list, to check them after copying"},
      {"%1：导出说明，导出了什么、来自哪个录像、如何核对",
       "%1: what was exported, from which recording, and how to check it"},
      {"没有跳过任何数据块。", "No block was skipped."},
      {"跳过了1个数据块：其帧头已损坏，没有帧号、日期和时间（见%2）。",
       "1 block was skipped: its header is damaged, so it has no frame number, date or time (see %2)."},
      {"跳过了%1个数据块：其帧头已损坏，没有帧号、日期和时间（见%2）。",
       "%1 blocks were skipped: their headers are damaged, so they have no frame number, date or time (see %2)."},
      {"播放时不能导出：请先暂停（空格键）。", "Not while playing: pause first (Space)."},
      {"另存一份在每幅画面中写入帧号、日期和时间的副本",
       "Also write a copy with the frame number, date and time drawn into each picture"},
      {"帧 %1   %2   %3", "Frame %1   %2   %3"},
      {"%1：由视频制作的副本，每幅画面中写入了帧号、日期和时间（派生，并非原件）",
       "%1: a copy made from the video with each frame's number, date and time drawn in (derived, not the original)"},
  };
  return table;
}

// Since the file carries the english strings whatever language is shown, changing one changes the
// file's content for whoever reads it by program. The part before the colon tells exported from
// skipped; the last row also holds a comma, which matters wherever a line is split at commas.
const FrameListTextTable& FrameListTexts() {
  static const FrameListTextTable table{
      {"已导出", "exported"},
      {"已跳过：帧头损坏", "skipped: damaged header"},
      {"已导出：图片无法解码", "exported: picture does not decode"},
      {"已导出：图片损坏，只能部分解码", "exported: picture damaged, decodes in part"},
  };
  return table;
}

// The help rows are adjacent literals that the compiler joins, so each inner line needs its own
// \n, or two options run together. They end without one, which leaves the final line break to the
// printing side. The defaults and the exit statuses 0, 1 and 2 are plain text and have to follow
// the program's behaviour.
const CommandLineTextTable& CommandLineTexts() {
  static const CommandLineTextTable table{
      {"用法：vantrel-player [文件]", "Usage: vantrel-player [FILE]"},
      {"显示Vantrel录像；给出文件时，像“加载文件”一样打开它。\n"
       "  -h, --help     显示本说明\n"
       "  -v, --version  显示版本",
       "Shows the recordings of the Vantrel recorder; FILE, when given, opens as Load File opens it.\n"
       "  -h, --help     show this text\n"
       "  -v, --version  show the version"},
      {"用法：vantrel-export 录像 [--from N] [--to N] [--burn-in] [--json] 输出.avi",
       "Usage: vantrel-export RECORDING [--from N] [--to N] [--burn-in] [--json] OUTPUT.avi"},
      {"把录像的一段导出为视频，与“导出视频”写出的文件相同。\n"
       "  --from N       起始帧（默认0）\n"
       "  --to N         结束帧（默认最后一帧）\n"
       "  --burn-in      另存一份在每幅画面中写入帧号、日期和时间的副本（输出.annotated.avi）\n"
       "  --json         在标准输出上给出结果\n"
       "  -h, --help     显示本说明\n"
       "  -v, --version  显示版本\n"
       "退出码：0 已写出，1 被拒绝或失败，2 用法错误",
       "Exports a stretch of a recording as a video, the same files as Export video writes.\n"
       "  --from N       the first frame (0 unless given)\n"
       "  --to N         the last frame (the recording's last unless given)\n"
       "  --burn-in      also write OUTPUT.annotated.avi, a copy with each frame's number, date\n"
       "                 and time drawn into its picture\n"
       "  --json         the result on standard output, for scripts\n"
       "  -h, --help     show this text\n"
       "  -v, --version  show the version\n"
       "Exit status: 0 written, 1 refused or failed, 2 a command line that cannot be followed"},
      {"未知选项：%1", "Unknown option: %1"},
      {"只能给出一个文件。", "One file at most."},
      {"需要录像和输出文件的名称。", "Give the recording and the name to save as."},
      {"不是帧号：%1", "Not a frame number: %1"},
      {"--from和--to后面要跟帧号。", "--from and --to each take a frame number."},
      {"录像中没有帧。", "The recording holds no frame."},
      {"第%1帧，共%2帧", "Frame %1 of %2"},
      {"已取消。", "Cancelled."},
  };
  return table;
}

// Some members hold other words than their names suggest: frameRate is the heading for the median
// interval, a time and not a rate, and missingFrames labels damaged blocks. spreadText takes four
// values in rising order: 0.1, 0.2, 0.4 and 9 read as smallest 0.1 s, middle half 0.2 s to 0.4 s,
// largest 9 s. In timeline %1 is the last frame, 99 for 100 frames.
const HandOverTextTable& HandOverTexts() {
  // The neverChanges row is a statement printed in the report, so a change to what the player
  // opens or writes has to be carried into both columns.
  static const HandOverTextTable table{
      {"操作记录不能写入！", "Can't write the action log!"},
      {"检验报告…", "Examination report…"},
      {"检验报告", "Examination report"},
      {"案件或证物编号：", "Case or exhibit reference:"},
      {"检验人：", "Examiner:"},
      {"备注：", "Notes:"},
      {"保存为：", "Save as:"},
      {"生成报告", "Write report"},
      {"取消", "Cancel"},
      {"该名称的文件已存在，请换一个名称。", "A file of that name exists already; choose another name."},
      {"请输入保存的文件名。", "Give the name to save as."},
      {"正在读取录像文件：%1 %", "Reading the recording: %1 %"},
      {"报告已保存：%1\n现在打开吗？", "Report saved to: %1\nOpen it now?"},
      {"报告不能保存！", "Can't save the report!"},
      {"案件", "Case"},
      {"（未填写）", "(not given)"},
      {"录像文件", "The recording"},
      {"路径", "Path"},
      {"大小", "Size"},
      {"%1 字节", "%1 bytes"},
      {"修改时间", "Modified"},
      {"INDEX.CFG 的16个字", "INDEX.CFG, its 16 words"},
      {"没有 INDEX.CFG", "no INDEX.CFG"},
      {"帧数", "Frames"},
      {"第一帧录制时间", "First recorded"},
      {"最后一帧录制时间", "Last recorded"},
      {"录制帧间隔（中位数）", "Recorded interval (median)"},
      {"间隔分布", "Spread of intervals"},
      {"最小%1秒，中间一半在%2至%3秒之间，最大%4秒", "smallest %1 s, the middle half %2 s to %3 s, largest %4 s"},
      {"帧头扫描结果", "What the header scan found"},
      {"未发现问题。", "Nothing: every header follows the one before."},
      {"类型", "Kind"},
      {"起始帧", "From frame"},
      {"结束帧", "To frame"},
      {"录制时间", "Recorded times"},
      {"数量", "Count"},
      {"另有%1项，见各帧列表。", "and %1 more."},
      {"整个录像的时间轴（帧 0 至 %1）", "The whole recording, frames 0 to %1"},
      {"相邻两帧录制时间之差（秒），按帧排列", "Seconds between neighbouring frames' recorded times, by frame"},
      {"损坏的数据块", "damaged blocks"},
      {"本次运行保存的图片和导出", "Pictures and videos saved in this run"},
      {"本次运行没有保存图片或导出视频。", "None in this run."},
      {"第%1帧的图片", "Capture of frame %1"},
      {"第%1至%2帧的导出", "Export of frames %1 to %2"},
      {"操作记录", "Action log"},
      {"操作记录中没有该录像的记录。", "The action log holds no line for this recording."},
      {"关于本报告", "About this report"},
      {"程序", "Program"},
      {"计算机时间", "Computer's time"},
      {"播放器只以只读方式打开录像文件和 INDEX.CFG，从不改变它们；只有“录制”会写文件，且只写 capture/record.tag。",
       "The player opens the recording and its INDEX.CFG read-only and never changes them; only Record "
       "writes, and only capture/record.tag."},
      {"第%1页，共%2页", "Page %1 of %2"},
      {"数据块损坏", "damaged block"},
      {"帧号不连续", "frame numbers out of sequence"},
      {"时钟倒退", "clock goes back"},
      {"时钟向前跳", "clock jumps forward"},
      {"图像长度超出数据块", "picture length past its block"},
      {"图像无法解码", "picture does not decode"},
      {"播放时不能写报告：请先暂停（空格键）。", "Not while playing: pause first (Space)."},
      {"正在写入检验报告，请等它完成。", "A report is being written; wait for it to end."},
      {"原件（录像中的图像原样未改）", "original (the recording's pictures unchanged)"},
      {"派生副本，并非原件", "derived copy, not an original"},
      {"由原件制作：写入时间，JPEG 质量 %1", "made from the original: time drawn in, JPEG quality %1"},
  };
  return table;
}

// noLongerThere tells the user that the entry is already off the list, so it fits only where the
// entry is removed as well.
const RecentTextTable& RecentTexts() {
  static const RecentTextTable table{
      {"最近的录像", "Recent recordings"},
      {"清除列表", "Clear the list"},
      {"录像已不在：%1\n已从列表中删除。", "The recording is no longer there: %1\nIt is taken off the list."},
  };
  return table;
}
