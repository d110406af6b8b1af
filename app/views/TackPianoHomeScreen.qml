import QtQuick
import TackPiano

// Draws the home screen: the action bar (title image, five toolbar buttons) over the tile grid, or the
// information view in the "info" state. All behaviour is in TackPianoHomeView.
TackPianoHomeView {
    id: home
    readonly property real s: Style.s
    readonly property real barHeight: toolbarButtonWidth * s
    // On a narrow window the five buttons give way, down to a finger's width, so that the title keeps at
    // least titleMinimumWidth (its wordmark then stands about 32 pixels high).
    readonly property real titleMinimumWidth: 120
    readonly property real buttonWidth: Math.max(44, Math.min(toolbarButtonWidth * s,
                                                              (width - titleMinimumWidth - 16 * s) / 5))

    focus: true
    states: [
        State { name: "normal" },
        State { name: "info" }
    ]

    // One key per grid cell, in the keyboard's own rows; Shift plays softer, Control softest.
    Keys.onPressed: (event) => { event.accepted = home.keyPressed(event.key, event.modifiers) }
    Keys.onReleased: (event) => { event.accepted = event.isAutoRepeat || home.keyReleased(event.key) }

    Rectangle {
        anchors.fill: parent
        color: Style.background
    }

    Column {
        id: vGroup
        anchors.fill: parent

        Item {
            id: actionBar
            objectName: "actionBar"
            width: parent.width
            height: home.barHeight

            SolidActionBarSkin {
                anchors.fill: parent
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: Math.max(1, 2 * home.s)
                color: Style.chromeLine
            }

            // Navigation area: the title image; a click on it returns to the instrument.
            Image {
                id: topBackground
                objectName: "topBackground"
                source: home.topBackgroundImage
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.leftMargin: 8 * home.s
                width: Math.max(0, actionArea.x - anchors.leftMargin - 8 * home.s)
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                smooth: true
                mipmap: true
                sourceSize.height: height * 2
                Accessible.role: Accessible.Heading
                Accessible.name: "TackPiano"
                TapHandler {
                    onTapped: home.topBackgroundClicked()
                }
            }

            // Action area: one group per button, the library's group last.
            Row {
                id: actionArea
                anchors.right: parent.right
                anchors.top: parent.top
                height: parent.height

                ToolbarButton {
                    id: infoButton
                    objectName: "infoButton"
                    width: home.buttonWidth
                    height: actionArea.height
                    image: home.normalState ? Icons.infoIcon : Icons.infoIconOrange
                    accessibleName: home.normalState ? "Information" : "Close information"
                    accessibleDescription: "The guide, the essay and the credits"
                    onClicked: home.infoButtonClicked()
                }
                ToolbarButton {
                    id: shuffleButton
                    objectName: "shuffleButton"
                    width: home.buttonWidth
                    height: actionArea.height
                    enabled: home.normalState
                    image: home.shuffleButtonImage
                    accessibleName: "Shuffle"
                    accessibleDescription: "Deals a new grid of notes"
                    onPressedChanged: pressed ? home.shuffleButtonPressed() : home.shuffleButtonReleased()
                    onActiveFocusChanged: if (!activeFocus) home.shuffleButtonReleased()
                    onClicked: home.shuffleButtonClicked()
                }
                ToolbarButton {
                    id: showNoteNamesButton
                    objectName: "showNoteNamesButton"
                    width: home.buttonWidth
                    height: actionArea.height
                    enabled: home.normalState
                    image: home.showNotes ? Icons.notesIconOrange : Icons.notesIcon
                    accessibleName: "Show note names, " + (home.showNotes ? "on" : "off")
                    accessibleDescription: "Shows each tile's note name and key"
                    onClicked: home.showNoteNamesButtonClicked()
                }
                ToolbarButton {
                    id: recordButton
                    objectName: "recordButton"
                    width: home.buttonWidth
                    height: actionArea.height
                    enabled: home.normalState
                    image: home.recordButtonImage
                    accessibleName: home.helper && home.helper.isRecording ? "Stop recording" : "Record"
                    accessibleDescription: home.helper && home.helper.isRecording
                                           ? "Recording: " + home.helper.recordedNoteCount + " notes so far"
                                           : "Records the notes you play"
                    onClicked: home.recordButtonClicked()
                }
                ToolbarButton {
                    id: libButton
                    objectName: "libButton"
                    width: home.buttonWidth
                    height: actionArea.height
                    enabled: home.normalState
                    image: home.libButtonImage
                    accessibleName: "Recordings"
                    accessibleDescription: "Your saved recordings"
                    onPressed: home.libButtonPressed()
                    onReleased: home.libButtonReleased()
                    onCanceled: home.libButtonReleased()
                    Accessible.onPressAction: if (enabled) { home.libButtonPressed(); home.libButtonReleased() }
                    Keys.onReturnPressed: { home.libButtonPressed(); home.libButtonReleased() }
                    Keys.onEnterPressed: { home.libButtonPressed(); home.libButtonReleased() }
                }
            }
        }

        Item {
            id: content
            width: parent.width
            height: parent.height - actionBar.height

            Item {
                id: gridArea
                objectName: "grid"
                anchors.fill: parent
                anchors.margins: 6 * home.s
                visible: home.normalState || home.infoViewUrl.toString() === ""
                opacity: home.normalState ? 1 : 0.3
                Accessible.role: Accessible.Grouping
                Accessible.name: "Note tiles"

                Binding { target: home; property: "gridWidth"; value: gridArea.width }
                Binding { target: home; property: "gridHeight"; value: gridArea.height }

                Grid {
                    id: grid
                    anchors.fill: parent
                    rows: home.rows
                    columns: home.cols
                    Repeater {
                        model: home.gridTiles
                        SoundItemRendererView {
                            required property var modelData
                            required property int index
                            tile: modelData
                            view: home
                            cellIndex: index
                            width: gridArea.width / home.cols
                            height: gridArea.height / home.rows
                        }
                    }
                }

                // Every finger on its own, with its position in the grid; the view finds the tile under it.
                MultiPointTouchArea {
                    id: touchArea
                    objectName: "touchArea"
                    anchors.fill: parent
                    enabled: home.normalState
                    mouseEnabled: true
                    maximumTouchPoints: 10
                    onPressed: (points) => { for (const p of points) home.touchPressed(p.pointId, p.x, p.y) }
                    onUpdated: (points) => { for (const p of points) home.touchMoved(p.pointId, p.x, p.y) }
                    onReleased: (points) => { for (const p of points) home.touchReleased(p.pointId, p.x, p.y) }
                    onCanceled: (points) => { for (const p of points) home.touchReleased(p.pointId, p.x, p.y) }
                }

                Text {
                    visible: home.loadError !== ""
                    anchors.centerIn: parent
                    width: parent.width * 0.8
                    text: home.loadError
                    color: Style.cream
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.family: Style.robotoRegular
                    font.pixelSize: Style.fontM * home.s
                }
            }

            // The information view takes the grid's place in "info": made on the first visit with the
            // device class, then kept (off screen, as it was left) for the later visits.
            Loader {
                id: infoLoader
                objectName: "infoLoader"
                anchors.fill: parent
                visible: !home.normalState
            }
            Connections {
                target: home
                function onNormalStateChanged() {
                    if (home.normalState) {
                        if (TackPiano.canTakeFocus())
                            home.forceActiveFocus()
                        return
                    }
                    if (!infoLoader.item && home.infoViewUrl.toString() !== "")
                        infoLoader.setSource(home.infoViewUrl, { isTablet: home.isTablet })
                    if (infoLoader.item && TackPiano.canTakeFocus())
                        infoLoader.item.forceActiveFocus()
                }
            }
            Connections {
                target: infoLoader.item
                ignoreUnknownSignals: true
                function onCloseInfo() { home.onCloseInfo() }
            }
        }
    }
}
