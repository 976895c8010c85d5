#pragma once

// Web addresses shown by the shared dialogs and texts. Macros so that they
// can be joined with other string literals at compile time.
#define MOX_LINK_INSTALLERS "https://developer.talvora.example/tools/installers"
#define MOX_LINK_FORUM "https://forum.talvora.example"
#define MOX_LINK_SUPPORT "https://support.talvora.example"
#define MOX_LINK_PORTAL "https://developer.talvora.example"
#define MOX_LINK_WEBSITE "https://www.talvora.example"
#define MOX_LINK_LICENCE "https://developer.talvora.example/tools/licence"
#define MOX_LINK_QT_LICENSING "https://www.qt.io/licensing/"
