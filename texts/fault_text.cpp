/*
 * Picks the MainTexts() row for a fault; the reference points into a static table and stays valid.
 */
#include "texts/fault_text.h"

const TextRow& FaultText(RecordingFault fault) {
  switch (fault) {
    case RecordingFault::ReopenFailed: return MainTexts().fileError;
    case RecordingFault::RecordNotWhole: return MainTexts().cannotWriteRecord;
  }
  // A value outside the two cases ends here, so there is a row to show for it too.
  return MainTexts().fileError;
}
