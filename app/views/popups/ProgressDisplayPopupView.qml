import QtQuick
import TackPiano

// Draws a ProgressDisplayPopup: the action's name and a bar filled to `pct`, with the number beside it, and a
// cancel button when the popup's owner can stop its work.
PopupFrame {
    id: view
    headerImage: Icons.topBackgroundNoTitle
    title: "Please wait"
    Accessible.role: Accessible.ProgressBar
    Accessible.name: popup ? popup.action + ", " + popup.pct + " percent" : ""

    // Only work that can be stopped (an upload) offers a way out.
    ImageButtonView {
        objectName: "cancelButton"
        parent: view
        visible: view.popup !== null && view.popup.cancellable
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10 * view.s
        width: 56 * view.s
        height: 56 * view.s
        button: view.popup ? view.popup.cancelButton : null
    }

    Column {
        id: mainGroup
        anchors.centerIn: parent
        width: parent.width - 80 * view.s
        spacing: 24 * view.s

        Text {
            width: parent.width
            text: view.popup ? view.popup.action : ""
            color: Style.cream
            font.family: Style.robotoRegular
            font.pixelSize: Style.fontDisplay * view.s
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Row {
            width: parent.width
            spacing: 16 * view.s
            Rectangle {
                id: bar
                width: parent.width - percent.width - parent.spacing
                height: 28 * view.s
                radius: height / 2
                color: Style.background
                border.color: Style.chromeLine
                border.width: Math.max(1, 2 * view.s)
                Rectangle {
                    height: parent.height
                    radius: parent.radius
                    color: Style.highlight
                    width: parent.width * Math.max(0, Math.min(100, view.popup ? view.popup.pct : 0)) / 100
                }
            }
            Text {
                id: percent
                width: 90 * view.s
                anchors.verticalCenter: bar.verticalCenter
                text: (view.popup ? view.popup.pct : 0) + " %"
                color: Style.cream
                font.family: Style.robotoRegular
                font.pixelSize: Style.font3XL * view.s
                horizontalAlignment: Text.AlignRight
            }
        }
    }
}
