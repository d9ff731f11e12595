#pragma once

/// Registers the program's pictures (":/icon1" ... ":/slogo24", ":/brimtoller") with Qt's
/// resource system. They live in a static library, whose registration code the linker
/// would otherwise drop; call once, before any window loads a picture.
void InitBrimResources();
