import QtQuick
import TackPiano

// Draws an AlertPopup: its message and the OK button, which has the keyboard focus.
PopupFrame {
    id: view
    headerImage: popup ? popup.topBackground : ""
    Accessible.role: Accessible.AlertMessage

    Column {
        id: mainGroup
        anchors.centerIn: parent
        width: parent.width - 80 * view.s
        spacing: 20 * view.s

        Text {
            id: messageLabel
            objectName: "messageLabel"
            width: parent.width
            text: view.popup ? view.popup.message : ""
            color: Style.cream
            font.family: Style.robotoRegular
            font.pixelSize: Style.fontTitle * view.s
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ImageButtonView {
            objectName: "okButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96 * view.s
            height: 96 * view.s
            button: view.popup ? view.popup.okButton : null
            focus: true
        }
    }
}
