// What the E-mail pages of the wizard share: the setup record they fill.
#pragma once
#include "monitor/port_settings.h"
#include "ui/wizard_state.h"

inline MailSettings& WizardMail() { return Wizard().mailSetup->mail; }
