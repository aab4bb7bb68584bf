/*
 * Holds the Chinese and English wording of everything recovery shows, in one table that is built
 * once and shared by its callers.
 */
#include "salvage/recovery_texts.h"

// The table is built on the first call, which the language makes safe from several threads at
// once, and the reference stays valid until the program exits.
const RecoveryTextTable& RecoveryTexts() {
  // Rows are matched to the fields of RecoveryTextTable by position alone. As the fields all have
  // the same type, two swapped rows would compile and show the wrong text, so a new row goes at
  // the same place in both. Texts ending in a colon are leads: OpeningMessage, for one, appends
  // the path straight after sourceMissing, so the English ones used that way keep their closing
  // space.
  static const RecoveryTextTable table{
      {"恢复录像…", "Recover recordings…"},
      {"恢复的录像不能保存！", "Can't save the recovered recordings!"},
      {"没有找到任何帧。", "No frames were found."},
      {"找不到源：", "There is no such card, device or file: "},
      {"你没有读取此设备的权限。请以 root 身份用 dd 制作它的映像"
       "（例如 dd if=设备 of=card.img bs=4M conv=noerror,sync），再从映像恢复；"
       "或者请管理员把你加入 disk 组后重新登录。设备：",
       "You may not read this device. Make an image of it as root (for example "
       "dd if=DEVICE of=card.img bs=4M conv=noerror,sync) and recover from the image, "
       "or ask the administrator to add you to the disk group and log in again. Device: "},
      {"通过系统的磁盘服务 udisks2 只读打开也没有成功：", "Opening it read-only through the system's disk service, udisks2, did not work either: "},
      {"没有系统消息总线（D-Bus）。", "there is no system message bus (D-Bus)."},
      {"udisks2 没有运行，也无法启动。", "udisks2 is not running and could not be started."},
      {"未获授权（授权被拒绝或取消）。", "not authorised (the authorisation was refused or cancelled)."},
      {"udisks2 不知道这个设备。", "udisks2 does not know this device."},
      {"两分钟内没有得到回答。", "no answer came within two minutes."},
      {"udisks2 交回的不是这个设备的只读句柄，没有使用。",
       "what udisks2 handed back was not this device opened read-only, so it was not used."},
      {"udisks2 回答：", "udisks2 answered: "},
      {"这不是可以读取的卡、设备或映像文件：", "This is not a card, a device or an image file that can be read: "},
      {"无法读取源：", "Can't read the source: "},
      {"输出文件夹不存在或不是文件夹：", "The output folder does not exist or is not a folder: "},
      {"输出文件夹位于要恢复的卡上。请选择另一个磁盘上的文件夹，以免覆盖要恢复的数据。",
       "The output folder is on the card being recovered. Choose a folder on another disk, "
       "so that nothing on the card is overwritten."},
      {"恢复已取消，没有写入任何文件。", "Recovery cancelled; nothing was written."},
      {"已恢复的录像数：", "Recordings recovered: "},
      {"用法：vantrel-recover 源 输出文件夹", "Usage: vantrel-recover SOURCE OUTPUT-FOLDER"},
      {"已读取", "read"},
      {"找到帧数", "frames found"},
      {"剩余", "left"},
      {"块已写入", "blocks written"},
      {"已恢复：", "Recovered: "},
      {"报告：", "Report: "},
      {"恢复录像", "Recover recordings"},
      {"源（卡或映像）：", "Source (card or image):"},
      {"映像文件…", "Image file…"},
      {"输出文件夹：", "Output folder:"},
      {"选择…", "Choose…"},
      {"恢复", "Recover"},
      {"取消", "Cancel"},
      {"关闭", "Close"},
      {"打开第一个恢复的录像", "Open the first recovered recording"},
      {"请选择一张卡或一个映像文件。", "Choose a card or an image file."},
      {"请选择输出文件夹。", "Choose the output folder."},
  };
  return table;
}
