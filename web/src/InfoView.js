// The information screens in the grid's place: on a tablet three sections (the guide, the essay, the
// credits) and a "Write to us" link beside them; on a phone one scrolling page. The close button sends
// "closeInfo". Sections are made when first shown and kept, so a later visit finds them as they were.
import { content } from './AppContent.js';
import { Icons } from './Icons.js';
import { ImageButton } from './ImageButton.js';
import { Texts } from './Texts.js';

const info = content.info;

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function guide(rows, phone) {
  const group = element('div', `app-info-group ${phone ? 'appInfoLabelPhone' : 'appInfoLabelTablet'}`);
  for (const row of rows) {
    const line = element('div', 'app-info-row');
    const picture = element('img', 'app-info-picture');
    picture.src = Icons.picture(row.picture);
    picture.alt = row.pictureDescription;
    const texts = element('div', 'app-info-texts');
    texts.append(element('h3', 'app-info-title', row.title), element('p', 'app-info-text', row.text));
    line.append(picture, texts);
    group.append(line, element('hr', 'info-page-line'));
  }
  return group;
}

function essay() {
  const group = element('article', 'essay');
  group.append(element('h2', 'info-heading', info.essayTitle));
  for (const paragraph of info.essayParagraphs) group.append(element('p', 'essay-paragraph', paragraph));
  return group;
}

function credits(list) {
  const group = element('ul', 'credits');
  for (const credit of list) {
    const item = element('li', 'credit-entry');
    // Each party's site opens in a new window, as the app hands it to the browser.
    const link = element('a', 'credit-link');
    link.href = credit.address;
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    link.dataset.credit = credit.id;
    link.append(element('span', 'credit-name', credit.name), element('span', 'credit-role', credit.role),
      element('span', 'credit-address', `www.${credit.addressText}`));
    item.append(link);
    group.append(item);
  }
  return group;
}

export class InfoView {
  constructor(isTablet) {
    this.isTablet = isTablet;
    this.element = element('section', `info-view ${isTablet ? 'tablet' : 'phone'}`);
    this.element.setAttribute('aria-label', 'Information');
    this.closeButton = new ImageButton(Texts.CLOSE, 'closeIconOff', 'closeIconOn', 'close-button');
    this.closeButton.addEventListener('click', () => this.element.dispatchEvent(new Event('closeInfo', { bubbles: true })));
    if (isTablet) this.buildTablet();
    else this.buildPhone();
  }

  buildPhone() {
    this.currentState = 'credits';
    const page = element('div', 'info-page');
    page.append(element('h2', 'info-title', Texts.HOW_TO_PLAY), element('p', 'info-version', info.versionLine),
      guide(info.guidePhone, true), essay(), element('hr', 'info-page-line'),
      element('h2', 'info-heading', Texts.CREDITS), credits(info.creditsPhone));
    const closeRow = element('div', 'info-close-row');
    closeRow.append(this.closeButton.element);
    this.element.append(page, closeRow);
  }

  buildTablet() {
    const nav = element('nav', 'info-nav');
    nav.setAttribute('aria-label', 'Information sections');
    nav.append(element('p', 'info-nav-title', Texts.INFORMATION));
    this.sections = {
      appGuide: () => {
        const box = element('div', 'info-section');
        box.append(element('h2', 'info-title', Texts.HOW_TO_PLAY), element('p', 'info-version', info.versionLine),
          guide(info.guideTablet, false));
        return box;
      },
      essay: () => {
        const box = element('div', 'info-section');
        box.append(essay());
        return box;
      },
      credits: () => {
        const box = element('div', 'info-section credits-section');
        box.append(element('h2', 'info-heading', Texts.CREDITS), element('p', 'credits-intro', Texts.CREDITS_INTRO),
          credits(info.creditsTablet));
        return box;
      },
    };
    this.made = {};
    this.labels = {};
    const names = { appGuide: Texts.NAV_GUIDE, essay: Texts.NAV_ESSAY, credits: Texts.NAV_CREDITS };
    for (const [state, label] of Object.entries(names)) {
      const button = element('button', 'nav-label', label);
      button.type = 'button';
      button.addEventListener('pointerdown', () => this.setState(state));
      button.addEventListener('click', (event) => { if (event.detail === 0) this.setState(state); });
      this.labels[state] = button;
      nav.append(button);
    }
    const write = element('a', 'nav-label write-to-us', Texts.NAV_WRITE);
    write.href = `mailto:${info.contactEmail}`;
    nav.append(write, this.closeButton.element);
    this.area = element('div', 'info-content');
    this.element.append(nav, this.area);
    this.setState('appGuide');
  }

  setState(state) {
    if (state === this.currentState) return;
    this.currentState = state;
    this.made[state] ??= this.sections[state]();
    this.area.replaceChildren(this.made[state]);
    for (const [name, label] of Object.entries(this.labels)) label.classList.toggle('highlighted', name === state);
  }
}
