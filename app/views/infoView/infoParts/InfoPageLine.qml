import QtQuick
import TackPiano

// A rule across the page: a solid line of full width whose colour is the text member `color`.
Rectangle {
    width: parent ? parent.width : 0
    height: Math.max(1, Math.round(InfoStyle.s))
    color: InfoStyle.line
    Accessible.ignored: true
}
