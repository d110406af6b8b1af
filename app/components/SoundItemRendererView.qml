import QtQuick
import QtQuick.Window
import TackPiano

// Draws one SoundItemRenderer: the base card, the press highlight (shaded by velocityAlpha), the note's
// picture and its name. Touches reach the tile through the grid's own touch area; a focused tile also
// plays on Space or Enter.
Item {
    id: root
    required property SoundItemRenderer tile
    required property TackPianoHomeView view
    required property int cellIndex

    readonly property string keyLabel: view.keyLabelForCell(cellIndex)
    // The MIDI note that plays this cell, while MIDI controllers play the grid.
    readonly property string midiLabel: view.midiOn ? view.midiLabelForCell(cellIndex) : ""
    readonly property bool hasPicture: tile.prepImage.toString() !== ""
    readonly property real inset: 4 * Style.s

    objectName: "tile_" + tile.noteName
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: tile.noteName + (tile.pressed ? ", held" : "")
    Accessible.description: "Note tile. Higher on the tile plays louder." + (keyLabel !== "" ? " Key " + keyLabel + " plays it." : "")
                            + (midiLabel !== "" ? " MIDI note " + midiLabel + " plays it." : "")
    Accessible.focusable: true
    Accessible.onPressAction: root.tile.press(0, root.height)

    function isActivationKey(key) {
        return key === Qt.Key_Space || key === Qt.Key_Return || key === Qt.Key_Enter
    }
    Keys.onPressed: (event) => {
        if (!isActivationKey(event.key))
            return
        if (!event.isAutoRepeat)
            root.tile.press(0, root.height)
        event.accepted = true
    }
    Keys.onReleased: (event) => {
        if (!isActivationKey(event.key))
            return
        if (!event.isAutoRepeat)
            root.tile.release()
        event.accepted = true
    }

    // The base card, shown while the tile is up.
    Rectangle {
        id: base
        anchors.fill: parent
        anchors.margins: root.inset
        radius: Style.radiusTile * Style.s
        visible: !root.tile.pressed
        border.color: Style.tileEdge
        border.width: 1
        gradient: Gradient {
            GradientStop { position: 0.0; color: root.tile.baseColor }
            GradientStop { position: 1.0; color: Style.tileBottom }
        }
        // The three volume zones, hinted by two faint rules at 0.33 and 0.66 of the height.
        Repeater {
            model: [0.33, 0.66]
            Rectangle {
                required property real modelData
                x: parent.width * 0.08
                width: parent.width * 0.84
                y: root.height * modelData - root.inset
                height: 1
                color: Style.tileEdge
                opacity: 0.55
            }
        }
    }
    // The press highlight: directly above the base, under the picture and the label.
    Rectangle {
        id: highlight
        anchors.fill: parent
        anchors.margins: root.inset
        radius: Style.radiusTile * Style.s
        color: Style.highlight
        opacity: root.tile.pressed ? root.tile.velocityAlpha : 0
        Behavior on opacity {
            enabled: !root.tile.pressed
            NumberAnimation { duration: 160; easing.type: Easing.OutQuad }
        }
    }
    // The picture fills the space above the label (all of the card when no label shows).
    Item {
        id: pictureArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: label.visible ? label.top : parent.bottom
        anchors.margins: root.inset + 6 * Style.s
        anchors.bottomMargin: label.visible ? 0 : root.inset + 6 * Style.s

        Image {
            id: picture
            visible: root.view.showImages && root.hasPicture
            source: root.tile.prepImage
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            readonly property real side: Math.min(pictureArea.width * 0.8, pictureArea.height * 0.92, 220 * Style.s)
            width: side
            height: side
            // Drawn at the size it shows (in device pixels), not larger: 25 pictures at 256 x 256 held
            // 6.5 MB at the home screen.
            sourceSize.width: Math.max(16, Math.ceil(side * Screen.devicePixelRatio))
            sourceSize.height: Math.max(16, Math.ceil(side * Screen.devicePixelRatio))
            anchors.centerIn: parent
            scale: root.tile.pressed ? 0.94 : 1.0
            Behavior on scale { NumberAnimation { duration: 90 } }
        }
    }
    // The note name and the key hint never overlap: where the name's line reaches up to the hint's
    // (short tiles), the name keeps to the space left of the hint and shrinks to fit it.
    readonly property real labelMargin: inset + 6 * Style.s
    readonly property real labelBottomMargin: inset + height * 0.05
    readonly property real labelNominalSize: Math.min(tile.fontSize * Style.s, height * (label.below ? 0.22 : 0.3))
    readonly property real labelNominalTop: label.below ? height - labelBottomMargin - 1.2 * labelNominalSize
                                                        : (height - 1.2 * labelNominalSize) / 2
    readonly property bool labelBesideHint: keyHint.visible
                                            && labelNominalTop < keyHint.y + keyHint.height + 2 * Style.s
    Text {
        id: label
        objectName: "noteLabel"
        visible: root.view.showNotes || !root.hasPicture || !root.view.showImages
        readonly property bool below: root.hasPicture && root.view.showImages
        text: root.tile.noteName
        font.family: Style.robotoBold
        font.bold: true
        font.pixelSize: root.labelNominalSize
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Style.fontMinimum
        horizontalAlignment: Text.AlignHCenter
        color: root.tile.pressed && root.tile.velocityAlpha < 0.9 ? Style.tileInkPressed : Style.ink
        x: root.labelMargin
        width: Math.max(0, (root.labelBesideHint ? keyHint.x - 4 * Style.s : root.width - root.labelMargin) - x)
        anchors.bottom: below ? parent.bottom : undefined
        anchors.verticalCenter: below ? undefined : parent.verticalCenter
        anchors.bottomMargin: root.labelBottomMargin
    }
    Text {
        id: keyHint
        objectName: "keyHint"
        visible: root.view.showNotes && text !== ""
        text: root.keyLabel + (root.keyLabel !== "" && root.midiLabel !== "" ? "  " : "") + root.midiLabel
        font.family: Style.robotoRegular
        font.pixelSize: Math.max(Style.fontMinimum, Math.min(Style.fontS * Style.s, root.height * 0.2))
        color: root.tile.pressed && root.tile.velocityAlpha < 0.9 ? Style.tileInkPressed : Style.inkMuted
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: root.inset + Math.min(8 * Style.s, root.height * 0.06)
    }
    Text {
        visible: root.tile.debugInfo !== "" && root.tile.debugInfo !== "loaded"
        text: root.tile.debugInfo
        color: Style.error
        font.family: Style.robotoRegular
        font.pixelSize: Math.max(Style.fontMinimum, Style.fontXS * Style.s)
        wrapMode: Text.Wrap
        width: parent.width - 2 * (root.inset + 6 * Style.s)
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: root.inset + 6 * Style.s
    }
    // The keyboard focus, always drawn.
    FocusRing {
        inset: 1
        radius: Style.radiusTileRing * Style.s
        visible: root.activeFocus
    }
}
