#pragma once
// The pictures of the port map's panels and of its selection mark, drawn in code at their made
// size (the port map and the route map stretch them to their shown size): a hub's front with
// one socket per column, the sockets where the selection mark of that column falls, and the
// mark, a lit socket. Each is made once and kept for the run.

#include <QFont>
#include <QImage>

namespace kestrin {

// The picture with this id (248..258, 261, 262) at its made size; a null image for any other id.
QImage PanelImage(int imageId);

// The font of the panel's legends and port numbers: the manager's font, 11 pixels high.
QFont PanelFont();

}  // namespace kestrin
