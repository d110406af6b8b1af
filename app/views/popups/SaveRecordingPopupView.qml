import QtQuick
import TackPiano

// Draws a SaveRecordingPopup: the close button, the name field and the row of buttons. The name field
// starts with the keyboard focus; Tab goes name, play, save, save and share, close. Enter in the name field
// saves where the row has a plain save, else it takes the focus to save and share.
PopupFrame {
    id: view
    headerImage: popup ? popup.topBackground : ""

    Connections {
        target: view.popup
        function onKeyboardFocusCleared() {
            if (fileNameTextInput.activeFocus) {
                fileNameTextInput.focus = false
                view.forceActiveFocus()
            }
        }
    }

    function nameEntered(event) {
        if (event.isAutoRepeat || !view.popup || view.popup.nameEntered())
            return
        for (let i = 0; i < buttonGroup.children.length; ++i)
            if (buttonGroup.children[i].button === view.popup.saveAndShareButton)
                buttonGroup.children[i].forceActiveFocus()
    }

    ImageButtonView {
        id: closeButton
        objectName: "closeButton"
        parent: view
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10 * view.s
        width: 56 * view.s
        height: 56 * view.s
        button: view.popup ? view.popup.closeButton : null
    }

    Column {
        anchors.fill: parent
        anchors.margins: 24 * view.s
        spacing: 18 * view.s

        Rectangle {
            width: parent.width
            height: 64 * view.s
            radius: Style.radiusField * view.s
            color: Style.background
            border.color: fileNameTextInput.activeFocus ? Style.focusRing : Style.chromeLine
            border.width: Math.max(1, 2 * view.s)

            TextInput {
                id: fileNameTextInput
                objectName: "fileNameTextInput"
                anchors.fill: parent
                anchors.leftMargin: 16 * view.s
                anchors.rightMargin: 16 * view.s
                verticalAlignment: TextInput.AlignVCenter
                color: Style.cream
                selectionColor: Style.highlight
                font.family: Style.robotoRegular
                font.pixelSize: Style.fontTitle * view.s
                clip: true
                focus: true
                activeFocusOnTab: true
                text: view.popup ? view.popup.fileNameText : ""
                onTextEdited: if (view.popup) view.popup.fileNameText = text
                Keys.onTabPressed: (event) => { event.accepted = view.moveFocus(!(event.modifiers & Qt.ShiftModifier)) }
                Keys.onBacktabPressed: (event) => { event.accepted = view.moveFocus(false) }
                Keys.onReturnPressed: (event) => view.nameEntered(event)
                Keys.onEnterPressed: (event) => view.nameEntered(event)
                onActiveFocusChanged: {
                    if (!view.popup)
                        return
                    if (activeFocus && Qt.inputMethod.visible)
                        view.popup.softKeyboardActivated(view.y / view.s)
                    if (!activeFocus)
                        view.popup.fileNameFocusOut()
                }
                Accessible.role: Accessible.EditableText
                Accessible.name: "Name of the recording"
                Accessible.description: "The file is saved under this name, with .mp3"

                // Shown while the field is empty, focused or not: the dialog opens with the focus in it.
                Text {
                    objectName: "fileNamePrompt"
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    text: "Name your recording"
                    color: Style.placeholder
                    font: fileNameTextInput.font
                    visible: !fileNameTextInput.text
                    Accessible.ignored: true
                }
            }
            Connections {
                target: Qt.inputMethod
                function onVisibleChanged() {
                    if (!view.popup || !fileNameTextInput.activeFocus)
                        return
                    if (Qt.inputMethod.visible)
                        view.popup.softKeyboardActivated(view.y / view.s)
                    else
                        view.popup.softKeyboardDeactivated()
                }
            }
        }

        Row {
            id: buttonGroup
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20 * view.s
            Repeater {
                model: view.popup ? view.popup.buttonGroup : []
                ImageButtonView {
                    objectName: modelData === view.popup.playButton ? "playButton"
                              : modelData === view.popup.saveButton ? "saveButton" : "saveAndShareButton"
                    width: view.popup.buttonWidth * view.s
                    height: 96 * view.s
                    button: modelData
                }
            }
        }
    }
}
