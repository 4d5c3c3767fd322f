#pragma once
// The manager's pictures, drawn in code: the 16 x 15 pictures in the strip of the menus, the
// toolbar's buttons, the eight frames of the search lamp and the engine's status pictures. Each is
// made once and kept for the run.
//
// Menu pictures are pixel drawings without smoothing on a transparent ground, so that the greyed
// form (every drawn pixel RGB(127, 127, 127)) stays as crisp as the picture itself.

#include <QPixmap>
#include <cstdint>

namespace kestrin {

inline constexpr int kMenuPictureWidth = 16;
inline constexpr int kMenuPictureHeight = 15;
// The colour of every drawn pixel of a greyed picture.
inline constexpr uint32_t kGreyedPictureColour = 0x007F7F7F;

// The menu picture with this id (202..217, 223, 263, 264); a null pixmap for any other.
QPixmap MenuPicture(int pictureId);
// The same picture greyed.
QPixmap MenuPictureGreyed(int pictureId);

// The toolbar picture of a command (24 x 24), or a null pixmap for a command without one.
QPixmap ToolbarPicture(uint32_t command);

// The search lamp: frame 0..7, 40 x 40.
inline constexpr int kLampFrames = 8;
inline constexpr int kLampFrameSize = 40;
QPixmap LampFrame(int frame);

// The engine's status pictures: running or not (21 x 18), paused (24 x 18) or not (21 x 18).
QPixmap EnginePresentPicture(bool present);
QPixmap EnginePausedPicture(bool paused);

// The site's picture in the site combo (16 x 16).
QPixmap SitePicture();

}  // namespace kestrin
