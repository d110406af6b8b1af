// The layer above the screen where popups open, centred, the latest on top. A modal popup lies on a dim
// sheet that takes every touch meant for what is beneath it.
export class PopupLayer {
  static #instance;

  static instance() {
    if (!PopupLayer.#instance) PopupLayer.#instance = new PopupLayer(document.body);
    return PopupLayer.#instance;
  }

  constructor(parent) {
    this.element = document.createElement('div');
    this.element.className = 'popup-layer';
    parent.append(this.element);
    this.entries = [];
    this.followVisibleRoom();
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || this.entries.length === 0) return;
      const top = this.entries[this.entries.length - 1].popup;
      if (typeof top.onEscape === 'function') {
        event.preventDefault();
        top.onEscape();
      }
    });
  }

  // A phone's on-screen keyboard covers the page's lower part without always resizing it (iOS): the
  // visual viewport is what is left, and the layer keeps its popups within it. A pinch zoom moves the
  // visual viewport too; then the layer stays on the page, so the zoomed text can be read around.
  followVisibleRoom() {
    const room = window.visualViewport;
    if (!room) return;
    const follow = () => {
      const zoomed = Math.abs(room.scale - 1) > 0.01;
      this.element.style.setProperty('--visibleTop', zoomed ? '0px' : `${room.offsetTop}px`);
      this.element.style.setProperty('--visibleHeight', zoomed ? '100%' : `${room.height}px`);
    };
    room.addEventListener('resize', follow);
    room.addEventListener('scroll', follow);
    follow();
  }

  /** Opens `popup` (anything with an `element`) over the screen; `modal` blocks input beneath it. */
  addPopup(popup, modal, placement = 'centre') {
    if (this.contains(popup)) return;
    const holder = document.createElement('div');
    holder.className = `popup-holder ${modal ? 'modal' : 'modeless'} ${placement}`;
    holder.append(popup.element);
    this.element.append(holder);
    this.entries.push({ popup, holder });
    // The keyboard goes to the popup: its text field where it has one (the save dialog's name), else its
    // first button.
    if (modal) (popup.element.querySelector('input') ?? popup.element.querySelector('button'))?.focus({ preventScroll: true });
  }

  removePopup(popup) {
    const at = this.entries.findIndex((e) => e.popup === popup);
    if (at < 0) return;
    this.entries[at].holder.remove();
    this.entries.splice(at, 1);
    popup.removedFromScreen?.();
  }

  contains(popup) {
    return this.entries.some((e) => e.popup === popup);
  }

  /** True while a modal popup is open. */
  get hasModal() {
    return this.entries.some((e) => e.holder.classList.contains('modal'));
  }
}
