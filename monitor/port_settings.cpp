#include "monitor/port_settings.h"

size_t SettingsSize(uint32_t printMode) {
  switch (printMode) {
    case PM_LPR: return sizeof(LprSettings);
    case PM_IPP: return sizeof(IppSettings);
    case PM_MAIL: return sizeof(MailSettings);
    case PM_RAW: return sizeof(RawSettings);
    default: return 0;
  }
}
