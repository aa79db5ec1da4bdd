'use strict';
/*
 * The settings page. It keeps a draft of the settings (S) that goes to the app only on Save.
 *
 * Element scheme (the document holds the static frame; this script fills the rest):
 *   nav a[data-pane=NAME]             the six pane links; panes are section#pane-NAME
 *   #status, #btn-next                 the status line and "Next wallpaper"
 *   button[role=switch][data-setting=KEY]   the eleven switches that flip S[KEY]
 *   #sw-NAME                           switches bound one by one (managed, poster-layout,
 *                                      screensaver, saver-goals, res-enabled, res-screensaver)
 *   #seg-NAME > button[data-value]     segmented rows (mode, shadow, quote-source, week-start,
 *                                      rotation, res-style, res-size, res-monitors)
 *   #seg-weekend-presets > button[data-days="5,6"]
 *   [data-template=L] / #tile-L        template tiles and their pictures
 *   #look-tiles > button[data-look=ID] poster look tiles (built from the state's looks)
 *   #bg-cards > button[data-source]    background cards; #bg-note-SOURCE their notes
 *   #monitor-chips [data-monitor=ID], #accent-swatches [data-accent], #pack-chips [data-pack],
 *   #tag-chips [data-tag], #lang-chips [data-lang], #weekend-chips [data-day=N],
 *   #res-show-chips / #res-remind-chips [data-flag]      chip rows (aria-pressed)
 *   #sel-NAME                          select lists; #hk-next, #hk-prev, #hk-hide_goals hot keys
 *   #savebar, #bar-msg, #btn-save, #btn-cancel            the save bar
 *   .toast                             made on first use
 *   #mine-rows > tr[data-quote=ID], #event-rows > tr[data-event=ID]   list rows; their
 *                                      buttons carry data-act (favourite, delete, show, focus, edit)
 *   #res-lines > .res-line[data-res=ID]   resolution lines; controls carry data-act
 *   #res-history button[data-start]    a past period of the history list
 */

const TOKEN = location.hash.slice(1);
const ACCENTS = [
  ['Orange', '#F47B2A'], ['Sky', '#74C7FF'], ['Mint', '#7EE0C2'], ['Rose', '#FF6183'],
  ['Lilac', '#C9B4FF'],
];
const TAGS = ['craft', 'focus', 'shipping', 'learning', 'debugging', 'leadership', 'growth',
  'classics'];
const LANGS = [['en', 'English'], ['bn', 'বাংলা']];
const DAY_NAMES = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MONTH_NAMES = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov',
  'Dec'];
const WEEK_ORDER = { sat: [6, 0, 1, 2, 3, 4, 5], sun: [0, 1, 2, 3, 4, 5, 6],
  mon: [1, 2, 3, 4, 5, 6, 0] };
const BAR_TEXT = 'You have unsaved changes.';
const PAUSED_TEXT = 'Paused: your original wallpaper is back. Press Next to start again.';
// Settings no poster look tile draws: a change of them fetches no look tile again.
const NOT_DRAWN = ['template', 'rotate_templates', 'poster_look', 'poster_looks', 'poster_rotate',
  'rotation', 'hotkeys', 'launch_at_login', 'desktop_menu', 'desktop_shortcut', 'check_updates',
  'first_run_done', 'screensaver', 'screensaver_wait', 'screensaver_change', 'screensaver_goals',
  'mottos', 'quote_source', 'mine_ratio', 'tags', 'langs', 'max_len', 'no_repeat', 'new_photo',
  'packs', 'folder'];
const HOTKEY = /^((ctrl|alt|shift|win)\+)+([a-z0-9]|f([1-9]|1[0-2]))$/i;
const PREVIEW_DELAY_MS = 350;
const TOAST_MS = 3200;

let state = null;   // the last state reply
let saved = null;   // the settings the app holds
let S = null;       // the draft
let monitor = null; // id of the selected monitor
const shots = {};   // preview key -> {seq, url}
let lookKey = null;
let lookCount = -1;
let saving = false;
let previewTimer = null;
let toastEl = null;
let toastTimer = null;
let editingEvent = null;  // the event the add row edits; null while adding
// The Resolutions pane's own state: the shown kind, the known start (null: today's period), the
// last list answer and the last history answer.
const res = { tab: 'week', start: null, view: null, history: [], historyOpen: false,
  focusAdd: false };
const RES_EXAMPLE = { year: 'Read 24 books', month: 'Gym 12 times', week: 'Finish the report' };
const RES_TITLE_MAX = 60;
const UPDATE_TEXT = { newer: 'Vistane {} is out.', current: 'You have the newest version.',
  error: 'Could not check for updates. Try again later.' };

const $ = (id) => document.getElementById(id);
const all = (sel, root = document) => Array.from(root.querySelectorAll(sel));

// ---- Talking to the app ----

async function api(path, body) {
  const init = { headers: { 'X-Token': TOKEN } };
  if (body !== undefined) {
    init.method = 'POST';
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const r = await fetch(path, init);
  const type = r.headers.get('Content-Type') || '';
  if (!r.ok) {
    let message = r.statusText || `HTTP ${r.status}`;
    if (type.includes('json')) {
      try {
        const j = await r.json();
        if (j && typeof j.error === 'string') message = j.error;
      } catch (e) { /* the status text stands */ }
    }
    throw new Error(message);
  }
  return type.startsWith('image/') ? r.blob() : r.json();
}

function toast(text) {
  if (!toastEl) {
    toastEl = document.createElement('div');
    toastEl.className = 'toast';
    toastEl.setAttribute('role', 'status');
    toastEl.setAttribute('aria-live', 'polite');
    document.body.appendChild(toastEl);
  }
  toastEl.textContent = text;
  toastEl.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { toastEl.hidden = true; }, TOAST_MS);
}

function fail(e) { toast('Something went wrong: ' + e.message); }

async function act(path, body, message) {
  let answer;
  try {
    answer = await api(path, body || {});
    await load(false);
  } catch (e) {
    fail(e);
    return undefined;
  }
  const text = typeof message === 'function' ? message(answer) : message;
  if (text) toast(text);
  return answer;
}

function afterChange(delay = 2600) {
  setTimeout(async () => {
    try { await load(false); } catch (e) { return; }
    drawPreviews();
  }, delay);
}

// ---- The draft ----

function sortKeys(v) {
  if (Array.isArray(v)) return v.map(sortKeys);
  if (v && typeof v === 'object') {
    const o = {};
    for (const k of Object.keys(v).sort()) o[k] = sortKeys(v[k]);
    return o;
  }
  return v;
}
function canon(v) { return JSON.stringify(sortKeys(v)); }
function same(a, b) { return canon(a) === canon(b); }
function dirty() { return S !== null && saved !== null && !same(S, saved); }
function copy(v) { return v === undefined ? undefined : JSON.parse(JSON.stringify(v)); }

function edit() {
  $('bar-msg').textContent = BAR_TEXT;
  renderBar();
  clearTimeout(previewTimer);
  previewTimer = setTimeout(drawPreviews, PREVIEW_DELAY_MS);
}

function renderBar() {
  const d = dirty();
  $('savebar').hidden = !d;
  document.body.classList.toggle('dirty', d);
  if (!d) $('bar-msg').textContent = BAR_TEXT;
}

async function load(withPreviews) {
  const st = await api('/api/state');
  state = st;
  const fresh = copy(st.settings) || {};
  if (S === null) {
    S = copy(fresh);
  } else {
    // Per top-level key: what the user changed stays, everything else follows the app.
    const next = copy(fresh);
    for (const k of new Set([...Object.keys(S), ...Object.keys(saved || {})])) {
      if (!same(S[k], saved ? saved[k] : undefined)) next[k] = copy(S[k]);
    }
    S = next;
  }
  saved = fresh;
  const list = monitors();
  if (!list.some((m) => m.id === monitor)) {
    const pick = list.find((m) => m.primary) || list[0];
    monitor = pick ? pick.id : null;
  }
  drawAll();
  renderBar();
  if (withPreviews) drawPreviews();
}

async function save() {
  if (saving || !dirty()) return;
  saving = true;
  $('btn-save').disabled = true;
  $('btn-cancel').disabled = true;
  try {
    try {
      await load(false);
      const draft = copy(S);
      await api('/api/settings', draft);
      saved = draft;
    } catch (e) {
      const text = 'Not saved: ' + e.message;
      $('bar-msg').textContent = text;
      toast(text);
      return;
    }
    try { await load(false); } catch (e) { drawAll(); }
    toast('Saved');
    setTimeout(() => mainPreview(), 2600);
  } finally {
    saving = false;
    $('btn-save').disabled = false;
    $('btn-cancel').disabled = false;
    renderBar();
  }
}

function cancel() {
  if (saving || saved === null) return;
  S = copy(saved);
  drawAll();
  renderBar();
  // The edit's pending preview would draw the same pictures a second time.
  clearTimeout(previewTimer);
  previewTimer = null;
  drawPreviews();
}

// ---- Previews ----

async function img(el, query, key) {
  const shot = shots[key] || (shots[key] = { seq: 0, url: null });
  const seq = ++shot.seq;
  let blob;
  try {
    blob = dirty() ? await api('/api/preview?' + query, { settings: S })
                   : await api('/api/preview?' + query);
  } catch (e) {
    return;  // the old picture stays
  }
  if (shot.seq !== seq || !(blob instanceof Blob)) return;
  if (shot.url) URL.revokeObjectURL(shot.url);
  shot.url = URL.createObjectURL(blob);
  el.src = shot.url;
}

function monitorQuery() { return 'monitor=' + encodeURIComponent(monitor === null ? '' : monitor); }

function mainPreview() { img($('preview-main'), monitorQuery() + '&w=904', 'main'); }

function drawPreviews() {
  clearTimeout(previewTimer);
  previewTimer = null;
  if (!state) return;
  mainPreview();
  for (const t of ['a', 'b', 'c', 'd']) {
    img($('tile-' + t), `${monitorQuery()}&template=${t}&w=360`, 'tile' + t);
  }
  lookPreviews();
}

function lookPreviews() {
  if (!posterShown()) return;
  const drawn = {};
  for (const k of Object.keys(S)) if (!NOT_DRAWN.includes(k)) drawn[k] = S[k];
  const key = canon([drawn, state.current, monitor]);
  if (key === lookKey) return;
  lookKey = key;
  for (const look of looks()) {
    const tile = all('#look-tiles [data-look]').find((b) => b.dataset.look === look.id);
    if (!tile) continue;
    img(tile.querySelector('img'),
        `${monitorQuery()}&template=d&look=${encodeURIComponent(look.id)}&w=240`,
        'look' + look.id);
  }
}

// ---- Text helpers ----

function esc(v) {
  if (v === undefined || v === null) return '';
  return String(v).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}
function plain(text) { return String(text || '').replace(/\*/g, ''); }
function stressed(text) {
  return esc(text).replace(/\*([^*\s](?:[^*]*[^*\s])?)\*/g, '<b>$1</b>').replace(/\*/g, '');
}
// Only web addresses become links; anything else ("javascript:", data:) stays text.
function safeUrl(v) { return typeof v === 'string' && /^https?:\/\//i.test(v.trim()) ? v.trim() : null; }
// A colour reaches a style attribute only as "#" and three or six hex digits.
function safeColour(v, fallback) {
  return typeof v === 'string' && /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.test(v) ? v : fallback;
}
function parseDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text || '').trim());
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return d.getMonth() === Number(m[2]) - 1 ? d : null;
}
function fmtDate(d) {
  if (!d) return '';
  return `${DAY_NAMES[d.getDay()]} ${String(d.getDate()).padStart(2, '0')} ` +
         `${MONTH_NAMES[d.getMonth()]} ${d.getFullYear()}`;
}
function withoutPhotoPrefix(credit) { return String(credit || '').replace(/^Photo · /, ''); }
function keysText(hotkey) { return String(hotkey || '').replace(/\+/g, ' '); }

// ---- Small drawing helpers ----

function press(el, on) { el.setAttribute('aria-pressed', on ? 'true' : 'false'); }
function check(el, on) { el.setAttribute('aria-checked', on ? 'true' : 'false'); }
function pressSeg(id, value) {
  for (const b of all(`#${id} > button`)) press(b, b.dataset.value === String(value));
}
function chip(attr, value, label, on) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'chip';
  b.dataset[attr] = value;
  b.textContent = label;
  press(b, on);
  return b;
}
function fill(id, nodes) { $(id).replaceChildren(...nodes); }
function nearest(value, options) {
  let best = options[0];
  for (const o of options) if (Math.abs(o - value) < Math.abs(best - value)) best = o;
  return best;
}
// A chip choice with the same members as the saved list is the saved list itself.
function asSet(members, order, savedList) {
  const list = order.filter((x) => members.has(x));
  if (Array.isArray(savedList) && savedList.length === list.length &&
      list.every((x) => savedList.includes(x))) {
    return copy(savedList);
  }
  return list;
}
function toggled(set, value) {
  const out = new Set(set);
  if (out.has(value)) out.delete(value); else out.add(value);
  return out;
}

function monitors() { return (state && Array.isArray(state.monitors)) ? state.monitors : []; }
function selectedMonitor() { return monitors().find((m) => m.id === monitor) || null; }
function looks() { return (state && Array.isArray(state.looks)) ? state.looks : []; }
function posterShown() { return S !== null && (S.template === 'd' || S.rotate_templates === true); }
function current() { return (state && state.current) || {}; }

function shownProfile() {
  const m = selectedMonitor();
  if (!m) return null;
  const own = S.monitors && S.monitors[m.id];
  return copy(own || m.profile || null);
}

function storeProfile(profile) {
  const m = selectedMonitor();
  const list = copy(S.monitors) || {};
  const savedHas = saved.monitors && Object.prototype.hasOwnProperty.call(saved.monitors, m.id);
  // Setting a monitor back to what the app uses anyway is no change.
  if (!savedHas && same(profile, m.profile)) delete list[m.id];
  else list[m.id] = profile;
  S.monitors = list;
}

// ---- Drawing ----

function drawAll() {
  drawSwitches();
  drawWallpaper();
  drawQuotes();
  drawGoals();
  drawResolutions();
  drawSchedule();
  drawAbout();
  drawStatus();
}

function drawSwitches() {
  for (const sw of all('[role=switch][data-setting]')) check(sw, S[sw.dataset.setting] === true);
}

function drawStatus() {
  $('status').textContent = state.paused ? PAUSED_TEXT : (state.status || 'Ready');
}

function drawWallpaper() {
  const policy = state.policy;
  $('policy-warning').hidden = !policy;
  $('policy-warning').textContent =
    policy ? 'Windows will not let apps change the wallpaper on this PC: ' + policy : '';

  const list = monitors();
  fill('monitor-chips', list.length ? list.map((m, i) => chip('monitor', m.id,
    `Monitor ${i + 1} · ${m.w}×${m.h}` + (m.primary ? ' · main' : ''), m.id === monitor))
    : [Object.assign(document.createElement('span'),
      { className: 'note', textContent: 'No monitor found' })]);

  const photo = current().photo;
  $('photo-credit').textContent = photo
    ? [photo.title, withoutPhotoPrefix(photo.credit)].filter((x) => x).join(' · ') : '';

  for (const t of all('#template-tiles [data-template]')) press(t, t.dataset.template === S.template);

  const profile = shownProfile();
  for (const b of all('#seg-mode > button')) {
    press(b, profile !== null && b.dataset.value === profile.mode);
    b.disabled = profile === null;
  }
  check($('sw-managed'), profile === null || profile.managed !== false);
  $('sw-managed').disabled = profile === null;

  fill('accent-swatches', ACCENTS.map(([name, colour]) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'swatch';
    b.dataset.accent = colour;
    b.title = name;
    b.setAttribute('aria-label', name);
    b.style.setProperty('--c', colour);
    press(b, String(S.accent || '').toLowerCase() === colour.toLowerCase());
    return b;
  }));

  drawPoster();
  drawBackground();
}

function drawPoster() {
  const shown = posterShown();
  $('poster-section').hidden = !shown;
  const list = looks();
  if (list.length !== lookCount) {
    lookCount = list.length;
    lookKey = null;
    fill('look-tiles', list.map((look) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'tile';
      b.dataset.look = look.id;
      b.innerHTML = `<img alt=""><span>${esc(look.name)}</span>`;
      return b;
    }));
  }
  const rotating = S.poster_rotate === true;
  const chosen = Array.isArray(S.poster_looks) && S.poster_looks.length ? S.poster_looks : null;
  for (const b of all('#look-tiles [data-look]')) {
    const id = b.dataset.look;
    press(b, rotating ? (chosen ? chosen.includes(id) : true) : S.poster_look === id);
  }
  check($('sw-poster-layout'), S.poster_layout === 'calendar');
  $('poster-note').hidden = !posterTooLong();
}

function posterTooLong() {
  const m = selectedMonitor();
  if (!m) return false;
  const p = shownProfile() || {};
  if (p.managed === false || !(p.mode === 'full' || p.mode === 'quote')) return false;
  const template = p.template || (S.rotate_templates ? current().template : S.template);
  return template === 'd' && Number(m.quote_chars) > 70;
}

function drawBackground() {
  const source = S.background_source;
  for (const b of all('#bg-cards [data-source]')) press(b, b.dataset.source === source);
  const packs = Array.isArray(state.packs) ? state.packs : [];
  const photos = Array.isArray(state.photos) ? state.photos : [];
  $('bg-note-photos').textContent =
    `Free, open-license photos. ${packs.length} packs, ${photos.length} photos on this PC.`;
  const folder = S.folder;
  const count = folder && folder === saved.folder ? ` · ${state.folder_count} photos` : '';
  $('bg-note-folder').textContent = folder ? folder + count : 'Choose a folder…';

  $('row-packs').hidden = source !== 'photos';
  const packSet = Array.isArray(S.packs) && S.packs.length ? S.packs : packs;
  fill('pack-chips', packs.map((p) => chip('pack', p, p, packSet.includes(p))));
  $('row-folder').hidden = source !== 'folder';
  if (document.activeElement !== $('folder-input')) $('folder-input').value = folder || '';

  pressSeg('seg-shadow', S.shadow);
  $('sel-icon-columns').value = String(S.icon_columns);
  $('sel-new-photo').value = S.new_photo;
}

function drawQuotes() {
  const q = current().quote;
  $('quote-text').textContent = q ? `“${plain(q.text)}”` : 'Press Next to pick a quote.';
  $('quote-meta').textContent = q ? [q.author, q.source_title].filter((x) => x).join(' · ') : '';
  const favourites = Array.isArray(state.favourites) ? state.favourites : [];
  const hidden = Array.isArray(state.hidden) ? state.hidden : [];
  $('btn-favourite').textContent = q && favourites.includes(q.id) ? '★ Favorite' : '☆ Favorite';
  $('btn-favourite').disabled = !q;
  $('btn-never').disabled = !q;

  pressSeg('seg-quote-source', S.quote_source);
  const mine = Array.isArray(state.mine) ? state.mine : [];
  $('quote-counts').textContent = `${state.seed_count} in the global library · ${mine.length} of mine` +
    (S.quote_source === 'both' ? ` · 1 of mine in every ${S.mine_ratio}` : '');
  $('motto-count').textContent = ` · ${state.motto_count} mottos`;

  const tags = Array.isArray(S.tags) && S.tags.length ? S.tags : TAGS;
  fill('tag-chips', TAGS.map((t) => chip('tag', t, t[0].toUpperCase() + t.slice(1),
    tags.includes(t))));
  const langs = Array.isArray(S.langs) ? S.langs : [];
  fill('lang-chips', LANGS.map(([id, name]) => chip('lang', id, name, langs.includes(id))));
  $('sel-max-len').value = String(nearest(Number(S.max_len), [120, 160, 200, 260]));
  $('sel-no-repeat').value = String(nearest(Number(S.no_repeat), [20, 60, 120]));

  const shown = (state.shown && typeof state.shown === 'object') ? state.shown : {};
  $('mine-rows').innerHTML = mine.map((m) => {
    const text = plain(m.text);
    const fav = favourites.includes(m.id);
    return `<tr data-quote="${esc(m.id)}">` +
      `<td class="q" title="${esc(text)}">${stressed(m.text)}</td>` +
      `<td>${esc(m.author)}</td><td class="note">${esc(m.source_title)}</td>` +
      `<td>${esc(shown[m.id] || 0)}×</td>` +
      `<td><button type="button" class="icon" data-act="favourite" aria-pressed="${fav}" ` +
      `aria-label="Favorite">${fav ? '★' : '☆'}</button></td>` +
      `<td><button type="button" class="icon" data-act="delete" ` +
      `aria-label="${esc('Delete ' + text.slice(0, 20))}">✕</button></td></tr>`;
  }).join('');
  $('mine-empty').hidden = mine.length > 0;
  $('fav-count').textContent = `Favorites · ${favourites.length}`;
  $('hidden-count').textContent = `Never show again · ${hidden.length}`;
  $('btn-unhide').hidden = hidden.length === 0;
}

const KIND_COLOUR = { goal: '#F47B2A', deadline: '#FF6183', event: '#74C7FF' };
const REPEAT = { none: 'Once', weekly: 'Weekly', biweekly: 'Every 2 weeks', monthly: 'Monthly',
  yearly: 'Yearly' };

function drawGoals() {
  pressSeg('seg-week-start', S.week_start);
  const weekend = Array.isArray(S.weekend_days) ? S.weekend_days : [];
  const order = WEEK_ORDER[S.week_start] || WEEK_ORDER.sun;
  fill('weekend-chips', order.map((d) => chip('day', String(d), DAY_NAMES[d], weekend.includes(d))));
  const sorted = (list) => canon([...list].sort((a, b) => a - b));
  for (const b of all('#seg-weekend-presets > button')) {
    press(b, sorted(b.dataset.days.split(',').map(Number)) === sorted(weekend));
  }
  $('hide-keys').textContent = keysText(S.hotkeys && S.hotkeys.hide_goals);

  const events = Array.isArray(state.events) ? state.events : [];
  const today = new Date();
  today.setHours(0, 0, 0, 0);
  $('event-rows').innerHTML = events.map((ev) => {
    const date = parseDate(ev.date);
    const end = parseDate(ev.end_date) || date;
    const past = (ev.recurrence || 'none') === 'none' && end !== null && end < today;
    const kind = KIND_COLOUR[ev.kind] ? ev.kind : 'goal';
    const colour = safeColour(ev.colour, KIND_COLOUR[kind]);
    const days = date ? Math.round((date - today) / 86400000) : -1;
    const left = ev.focus && days >= 0 ? ` ${days} days left` : '';
    return `<tr data-event="${esc(ev.id)}"${past ? ' class="past"' : ''}>` +
      `<td>${esc(fmtDate(date))}</td>` +
      `<td>${ev.focus ? `<b>${esc(ev.title)}</b>` : esc(ev.title)}</td>` +
      `<td><span class="dot" style="background:${colour}"></span>` +
      `${esc(kind[0].toUpperCase() + kind.slice(1))}</td>` +
      `<td>${esc(REPEAT[ev.recurrence] || 'Once')}</td>` +
      `<td><button type="button" class="switch" role="switch" data-act="show" ` +
      `aria-checked="${ev.show_on_wallpaper !== false}" aria-label="On wallpaper"></button></td>` +
      `<td><button type="button" class="icon" data-act="focus" aria-pressed="${ev.focus === true}" ` +
      `aria-label="Focus">${ev.focus ? '★' : '☆'}</button>${esc(left)}</td>` +
      `<td class="actions"><button type="button" class="link" data-act="edit">Edit</button> ` +
      `<button type="button" class="icon" data-act="delete" aria-label="Delete">✕</button></td>` +
      '</tr>';
  }).join('');
  $('events-empty').hidden = events.length > 0;
}

function drawResolutions() {
  const r = S.resolutions || {};
  check($('sw-res-enabled'), r.enabled === true);
  pressSeg('seg-res-style', r.style);
  pressSeg('seg-res-size', r.size_px);
  $('res-size-slider').value = String(r.size_px);
  $('res-size-value').textContent = `${r.size_px} px`;
  for (const b of all('#res-show-chips [data-flag]')) press(b, !!(r.show && r.show[b.dataset.flag]));
  pressSeg('seg-res-monitors', r.monitors);
  check($('sw-res-screensaver'), r.screensaver === true);
  for (const b of all('#res-remind-chips [data-flag]')) {
    press(b, !!(r.remind && r.remind[b.dataset.flag]));
  }
  $('res-hide-keys').textContent = keysText(S.hotkeys && S.hotkeys.hide_goals);
  const periods = state.resolution_periods || {};
  for (const b of all('#res-tabs [data-period]')) {
    const p = periods[b.dataset.period];
    if (p && p.label) b.textContent = p.label;
    press(b, b.dataset.period === res.tab);
  }
}

function drawSchedule() {
  pressSeg('seg-rotation', S.rotation);
  const keys = S.hotkeys || {};
  for (const k of ['next', 'prev', 'hide_goals']) {
    const field = $('hk-' + k);
    field.value = keys[k] || '';
    field.removeAttribute('aria-invalid');
  }
  const policy = state.screensaver_policy;
  $('saver-warning').hidden = !policy;
  $('saver-warning').textContent = policy
    ? `Your organization manages the screen saver on this PC (${policy}). The app leaves it alone.`
    : '';
  check($('sw-screensaver'), S.screensaver === true);
  check($('sw-saver-goals'), S.screensaver_goals === true);
  $('sel-saver-wait').value = String(S.screensaver_wait ?? 5);
  $('sel-saver-change').value = String(S.screensaver_change ?? 5);
}

function drawAbout() {
  const version = state.version || '';
  $('about-version').textContent = version;
  $('about-text').textContent = `Vistane ${version} builds your wallpaper on this PC from a photo, ` +
    'a quote, this month\'s and next month\'s calendar and your goals. Your settings, quotes and ' +
    'goals never leave your PC. The only network call the app makes by itself is a weekly check ' +
    'for a new version, which you can switch off here.';
  const newer = state.update_available;
  $('btn-get-update').hidden = !newer;
  $('btn-get-update').textContent = newer ? `Get Vistane ${newer}` : '';
  const photos = Array.isArray(state.photos) ? state.photos : [];
  $('credits').innerHTML = photos.map((p) => {
    const url = safeUrl(p.page);
    const title = url
      ? `<a href="${esc(url)}" target="_blank" rel="noopener noreferrer">${esc(p.title)}</a>`
      : esc(p.title);
    const credit = p.credit ? ', ' + esc(withoutPhotoPrefix(p.credit)) : '';
    return `<li>${title}${credit}</li>`;
  }).join('');
}

// ---- Control rules ----

function on(el, type, handler) { el.addEventListener(type, handler); }
// One listener per container: chips and tiles are rebuilt, their container stays.
function delegate(id, selector, handler) {
  on($(id), 'click', (e) => {
    const target = e.target.closest(selector);
    if (target && $(id).contains(target) && !target.disabled) handler(target, e);
  });
}
function setKey(key, value) {
  S[key] = value;
  edit();
}
function setResolutions(change) {
  const r = copy(S.resolutions) || {};
  change(r);
  S.resolutions = r;
  edit();
  drawResolutions();
}

function showPane(name) {
  for (const a of all('#nav [data-pane]')) {
    if (a.dataset.pane === name) a.setAttribute('aria-current', 'page');
    else a.removeAttribute('aria-current');
  }
  for (const p of all('main > .pane')) p.hidden = p.id !== 'pane-' + name;
  if (name === 'resolutions' && state) loadRes();
}

async function pickFolder() {
  toast('Choose a folder in the window that opens…');
  try {
    const answer = await api('/api/pick-folder', {});
    if (answer && typeof answer.path === 'string') {
      S.folder = answer.path;
      edit();
      drawBackground();
    }
  } catch (e) {
    fail(e);
  }
}

function wire() {
  for (const a of all('#nav [data-pane]')) {
    on(a, 'click', (e) => { e.preventDefault(); showPane(a.dataset.pane); });
  }
  for (const sw of all('[role=switch][data-setting]')) {
    on(sw, 'click', () => {
      if (!S) return;
      setKey(sw.dataset.setting, S[sw.dataset.setting] !== true);
      drawSwitches();
      drawPoster();
    });
  }
  const whenLoaded = (fn) => (...args) => { if (S) fn(...args); };

  delegate('monitor-chips', '[data-monitor]', whenLoaded((b) => {
    monitor = b.dataset.monitor;
    drawWallpaper();
    drawPreviews();
  }));
  delegate('template-tiles', '[data-template]', whenLoaded((b) => {
    setKey('template', b.dataset.template);
    drawWallpaper();
  }));
  delegate('seg-mode', 'button[data-value]', whenLoaded((b) => {
    const p = shownProfile();
    if (!p) return;
    p.mode = b.dataset.value;
    storeProfile(p);
    edit();
    drawWallpaper();
  }));
  on($('sw-managed'), 'click', whenLoaded(() => {
    const p = shownProfile();
    if (!p) return;
    p.managed = p.managed === false;
    storeProfile(p);
    edit();
    drawWallpaper();
  }));
  on($('sw-poster-layout'), 'click', whenLoaded(() => {
    setKey('poster_layout', S.poster_layout === 'calendar' ? 'full' : 'calendar');
    drawPoster();
  }));
  delegate('accent-swatches', '[data-accent]', whenLoaded((b) => {
    setKey('accent', b.dataset.accent);
    drawWallpaper();
  }));
  delegate('look-tiles', '[data-look]', whenLoaded((b) => {
    const id = b.dataset.look;
    if (S.poster_rotate !== true) {
      setKey('poster_look', id);
    } else {
      const ids = looks().map((l) => l.id);
      const now = Array.isArray(S.poster_looks) && S.poster_looks.length ? S.poster_looks : ids;
      const next = toggled(now, id);
      if (next.size === 0) {
        toast('Keep at least one poster style in the rotation');
        return;
      }
      setKey('poster_looks', next.size === ids.length && ids.every((x) => next.has(x))
        ? [] : asSet(next, ids, saved.poster_looks));
    }
    drawPoster();
  }));
  delegate('bg-cards', '[data-source]', whenLoaded(async (b) => {
    if (b.dataset.source === 'folder' && !S.folder) await pickFolder();
    setKey('background_source', b.dataset.source);
    drawBackground();
  }));
  on($('btn-choose-folder'), 'click', whenLoaded(() => pickFolder()));
  on($('folder-input'), 'change', whenLoaded(() => {
    const text = $('folder-input').value.trim();
    setKey('folder', text ? text : null);
    drawBackground();
  }));
  delegate('pack-chips', '[data-pack]', whenLoaded((b) => {
    const names = Array.isArray(state.packs) ? state.packs : [];
    setKey('packs', allOrSet(S.packs, names, b.dataset.pack, saved.packs));
    drawBackground();
  }));

  const segKey = (id, key, number) => delegate(id, 'button[data-value]', whenLoaded((b) => {
    setKey(key, number ? Number(b.dataset.value) : b.dataset.value);
    drawAll();
  }));
  segKey('seg-shadow', 'shadow');
  segKey('seg-quote-source', 'quote_source');
  segKey('seg-week-start', 'week_start');
  segKey('seg-rotation', 'rotation');
  const selKey = (id, key, number) => on($(id), 'change', whenLoaded(() => {
    setKey(key, number ? Number($(id).value) : $(id).value);
  }));
  selKey('sel-icon-columns', 'icon_columns', true);
  selKey('sel-new-photo', 'new_photo', false);
  selKey('sel-max-len', 'max_len', true);
  selKey('sel-no-repeat', 'no_repeat', true);
  selKey('sel-saver-wait', 'screensaver_wait', true);
  selKey('sel-saver-change', 'screensaver_change', true);

  delegate('tag-chips', '[data-tag]', whenLoaded((b) => {
    setKey('tags', allOrSet(S.tags, TAGS, b.dataset.tag, saved.tags));
    drawQuotes();
  }));
  delegate('lang-chips', '[data-lang]', whenLoaded((b) => {
    const next = toggled(Array.isArray(S.langs) ? S.langs : [], b.dataset.lang);
    if (next.size === 0) {
      toast('Keep at least one language');
      return;
    }
    setKey('langs', asSet(next, LANGS.map(([id]) => id), saved.langs));
    drawQuotes();
  }));
  delegate('weekend-chips', '[data-day]', whenLoaded((b) => {
    const next = toggled(Array.isArray(S.weekend_days) ? S.weekend_days : [], Number(b.dataset.day));
    setKey('weekend_days', asSet(next, [0, 1, 2, 3, 4, 5, 6], saved.weekend_days));
    drawGoals();
  }));
  delegate('seg-weekend-presets', 'button[data-days]', whenLoaded((b) => {
    const days = new Set(b.dataset.days.split(',').map(Number));
    setKey('weekend_days', asSet(days, [0, 1, 2, 3, 4, 5, 6], saved.weekend_days));
    drawGoals();
  }));

  for (const k of ['next', 'prev', 'hide_goals']) {
    const field = $('hk-' + k);
    on(field, 'change', whenLoaded(() => {
      const text = field.value.trim();
      if (!HOTKEY.test(text)) {
        field.setAttribute('aria-invalid', 'true');
        toast('Use a form like Ctrl+Alt+N');
        return;
      }
      field.removeAttribute('aria-invalid');
      const keys = copy(S.hotkeys) || {};
      keys[k] = normaliseHotkey(text);
      field.value = keys[k];
      setKey('hotkeys', keys);
      drawGoals();
      drawResolutions();
    }));
  }

  on($('sw-screensaver'), 'click', whenLoaded(() => {
    setKey('screensaver', S.screensaver !== true);
    drawSchedule();
  }));
  on($('sw-saver-goals'), 'click', whenLoaded(() => {
    setKey('screensaver_goals', S.screensaver_goals !== true);
    drawSchedule();
  }));

  on($('sw-res-enabled'), 'click', whenLoaded(() => setResolutions((r) => { r.enabled = !r.enabled; })));
  on($('sw-res-screensaver'), 'click',
     whenLoaded(() => setResolutions((r) => { r.screensaver = !r.screensaver; })));
  delegate('seg-res-style', 'button[data-value]',
           whenLoaded((b) => setResolutions((r) => { r.style = b.dataset.value; })));
  delegate('seg-res-size', 'button[data-value]',
           whenLoaded((b) => setResolutions((r) => { r.size_px = Number(b.dataset.value); })));
  delegate('seg-res-monitors', 'button[data-value]',
           whenLoaded((b) => setResolutions((r) => { r.monitors = b.dataset.value; })));
  on($('res-size-slider'), 'input', whenLoaded(() => {
    setResolutions((r) => { r.size_px = Number($('res-size-slider').value); });
  }));
  const flagChips = (id, member) => delegate(id, '[data-flag]', whenLoaded((b) => {
    setResolutions((r) => {
      const flags = Object.assign({}, r[member]);
      flags[b.dataset.flag] = !flags[b.dataset.flag];
      r[member] = flags;
    });
  }));
  flagChips('res-show-chips', 'show');
  flagChips('res-remind-chips', 'remind');

  on($('btn-save'), 'click', () => save());
  on($('btn-cancel'), 'click', () => cancel());
  on(document, 'keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== 's') return;
    e.preventDefault();
    const focused = document.activeElement;
    if (focused && /^(INPUT|TEXTAREA|SELECT)$/.test(focused.tagName)) focused.blur();
    save();
  });
  on(window, 'beforeunload', (e) => {
    if (!dirty()) return;
    e.preventDefault();
    e.returnValue = '';
  });
  wireActions();
}

// ---- Immediate actions and the lists ----

// A title cut to `max` code points, never inside an emoji or other grapheme.
function cutTitle(text, max = RES_TITLE_MAX) {
  let out = '';
  let n = 0;
  for (const { segment } of new Intl.Segmenter(undefined, { granularity: 'grapheme' })
    .segment(String(text))) {
    const len = Array.from(segment).length;
    if (n + len > max) break;
    out += segment;
    n += len;
  }
  return out;
}

function localToday() {
  const d = new Date();
  const pad = (v) => String(v).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

function isFavourite(id) { return Array.isArray(state.favourites) && state.favourites.includes(id); }
function eventById(id) { return (Array.isArray(state.events) ? state.events : []).find((e) => e.id === id); }
function mineById(id) { return (Array.isArray(state.mine) ? state.mine : []).find((q) => q.id === id); }

async function nextWallpaper() {
  try {
    await api('/api/next', {});
    toast('Next wallpaper…');
    afterChange();
  } catch (e) { fail(e); }
}

async function neverAgain() {
  const q = current().quote;
  if (!q) return;
  if (await act('/api/hide', { id: q.id, on: true }) !== undefined) {
    toast('This quote will not come back');
  }
  await nextWallpaper();
}

// One call per hidden quote; the first failure ends the loop. The counts are reloaded either way
// and the failure is shown, so the page never claims more than the app did.
async function unhideAll() {
  const ids = Array.isArray(state.hidden) ? [...state.hidden] : [];
  let failure = null;
  for (const id of ids) {
    try {
      await api('/api/hide', { id, on: false });
    } catch (e) {
      failure = e;
      break;
    }
  }
  try { await load(false); } catch (e) { failure = failure || e; }
  if (failure) fail(failure);
}

async function addQuote() {
  const text = $('quote-new-text').value.trim();
  if (!text) {
    $('quote-new-text').focus();
    return;
  }
  const body = { text, author: $('quote-new-author').value, source_title: $('quote-new-source').value };
  if (await act('/api/quote', body, 'Quote added') !== undefined) {
    for (const id of ['quote-new-text', 'quote-new-author', 'quote-new-source']) $(id).value = '';
  }
}

async function importFile() {
  const picker = $('import-file');
  const file = picker.files && picker.files[0];
  if (!file) return;
  try {
    const text = await file.text();
    await act('/api/import', { name: file.name, text }, (a) => `${a.added} quote(s) imported`);
  } finally {
    picker.value = '';
  }
}

function eventRowToAdding() {
  editingEvent = null;
  $('event-title').value = '';
  $('event-focus').checked = false;
  $('btn-event-add').textContent = 'Add';
  $('btn-event-cancel').hidden = true;
}

function editEvent(ev) {
  editingEvent = copy(ev);
  $('event-date').value = ev.date || '';
  $('event-title').value = ev.title || '';
  $('event-kind').value = KIND_COLOUR[ev.kind] ? ev.kind : 'goal';
  $('event-repeat').value = REPEAT[ev.recurrence] ? ev.recurrence : 'none';
  $('event-focus').checked = ev.focus === true;
  $('btn-event-add').textContent = 'Save';
  $('btn-event-cancel').hidden = false;
  $('event-title').focus();
}

async function saveEvent() {
  const title = $('event-title').value.trim();
  const date = $('event-date').value;
  if (!title) {
    $('event-title').focus();
    return;
  }
  if (!date) {
    $('event-date').focus();
    return;
  }
  const editing = editingEvent !== null;
  const body = editing ? copy(editingEvent) : { show_on_wallpaper: true };
  Object.assign(body, { title, date, kind: $('event-kind').value,
    recurrence: $('event-repeat').value, focus: $('event-focus').checked });
  if (await act('/api/event', body, editing ? 'Saved' : 'Added') !== undefined) {
    eventRowToAdding();
    afterChange();
  }
}

async function checkUpdate() {
  const button = $('btn-update-check');
  button.disabled = true;
  $('update-note').textContent = 'Checking…';
  try {
    const a = await api('/api/update/check', {});
    state.update_available = typeof a.available === 'string' ? a.available : null;
    const text = UPDATE_TEXT[a.result] || UPDATE_TEXT.error;
    $('update-note').textContent = text.replace('{}', a.version || '');
    drawAbout();
  } catch (e) {
    $('update-note').textContent = '';
    fail(e);
  } finally {
    button.disabled = false;
  }
}

async function doctor() {
  const box = $('doctor-report');
  box.hidden = false;
  box.textContent = 'Checking… (about 10 seconds)';
  try {
    box.textContent = (await api('/api/doctor', {})).text || '';
  } catch (e) {
    box.textContent = e.message;
  }
}

async function restore() {
  await act('/api/restore', {}, 'Your original wallpaper is back');
  afterChange(2000);
}

function wireActions() {
  const loaded = (fn) => (...args) => { if (state) fn(...args); };
  on($('btn-next'), 'click', loaded(() => nextWallpaper()));
  on($('btn-next-quote'), 'click', loaded(() => nextWallpaper()));
  on($('btn-prev'), 'click', loaded(async () => {
    try {
      await api('/api/prev', {});
      afterChange();
    } catch (e) { fail(e); }
  }));
  on($('btn-favourite'), 'click', loaded(() => {
    const q = current().quote;
    if (q) act('/api/favourite', { id: q.id, on: !isFavourite(q.id) });
  }));
  on($('btn-never'), 'click', loaded(() => neverAgain()));
  on($('btn-unhide'), 'click', loaded(() => unhideAll()));
  on($('btn-add-quote'), 'click', loaded(() => addQuote()));
  on($('import-file'), 'change', loaded(() => importFile()));
  delegate('mine-rows', 'button[data-act]', loaded((b) => {
    const id = b.closest('tr').dataset.quote;
    if (b.dataset.act === 'favourite') act('/api/favourite', { id, on: !isFavourite(id) });
    else if (b.dataset.act === 'delete') act('/api/quote/delete', { id });
  }));

  $('event-date').value = localToday();
  on($('btn-event-add'), 'click', loaded(() => saveEvent()));
  on($('btn-event-cancel'), 'click', () => eventRowToAdding());
  delegate('event-rows', 'button[data-act]', loaded((b) => {
    const ev = eventById(b.closest('tr').dataset.event);
    if (!ev) return;
    const act_ = b.dataset.act;
    if (act_ === 'edit') editEvent(ev);
    else if (act_ === 'delete') act('/api/event/delete', { id: ev.id });
    else if (act_ === 'show') act('/api/event', { ...ev, show_on_wallpaper: ev.show_on_wallpaper === false });
    else if (act_ === 'focus') act('/api/event', { ...ev, focus: ev.focus !== true });
  }));

  on($('btn-saver-test'), 'click', (e) => {
    e.currentTarget.blur();
    api('/api/screensaver/test', {}).catch(fail);
  });
  on($('btn-restore'), 'click', loaded(() => restore()));
  on($('btn-doctor'), 'click', () => doctor());
  const links = { 'btn-site': 'home', 'btn-premium': 'premium', 'btn-wallpapers': 'wallpapers',
    'btn-get-update': 'download' };
  for (const [id, link] of Object.entries(links)) {
    on($(id), 'click', () => { api('/api/open', { link }).catch(fail); });
  }
  on($('btn-update-check'), 'click', loaded(() => checkUpdate()));
  wireResolutions();
}

// ---- The Resolutions pane ----

function periodName(p) {
  if (!p) return '';
  if (p.period === 'month') return `${p.label} ${p.year}`;
  if (p.period === 'week') return `${p.label} (${fmtDate(parseDate(p.start))})`;
  return String(p.label);
}
function daysLeftText(left) {
  if (left <= 0) return 'last day';
  return left === 1 ? '1 day left' : `${left} days left`;
}
function resLimitText(view) {
  return `${view.limit} is the limit for a ${view.period.period}, so the list stays a list.`;
}
function resLines() { return res.view && Array.isArray(res.view.lines) ? res.view.lines : []; }
function resFull() { return res.view !== null && resLines().length >= res.view.limit; }

async function loadRes() {
  const body = { period: res.tab };
  if (res.start) body.start = res.start;
  try {
    const view = await api('/api/resolutions', body);
    res.view = view;
    res.start = view.period.start;
    if (res.historyOpen) await loadHistory();
  } catch (e) {
    fail(e);
  }
  drawResList();
  if (res.focusAdd && res.view) {
    res.focusAdd = false;
    $('res-add-title').focus();
  }
}

async function loadHistory() {
  const answer = await api('/api/resolutions/history', { period: res.tab });
  res.history = Array.isArray(answer.history) ? answer.history : [];
}

// A line's change answers with the changed list; without one the list is asked for again.
async function resChange(path, body) {
  try {
    const answer = await api(path, body);
    if (answer && answer.view) {
      res.view = answer.view;
      drawResList();
    } else {
      await loadRes();
    }
    return true;
  } catch (e) {
    fail(e);
    return false;
  }
}

function drawResList() {
  const view = res.view;
  const lines = resLines();
  const p = view ? view.period : null;
  const kind = p ? p.period : res.tab;
  const done = lines.filter((l) => l.done).length;
  const tally = lines.length ? ` · ${done} of ${lines.length} done` : '';
  const name = periodName(p);
  let note = '';
  if (p && p.when === 'past') note = `${name} is over and kept as history${tally}`;
  else if (p && p.when === 'ahead') note = `${name} is ahead: its lines show from its first day${tally}`;
  else if (p) {
    const left = daysLeftText(p.left);
    note = left[0].toUpperCase() + left.slice(1) + ' in ' +
      (kind === 'week' ? 'this week' : p.label) + tally;
  }
  $('res-note').textContent = note;
  $('res-today').hidden = !p || p.when === 'current';

  $('res-lines').innerHTML = lines.map((l, i) => {
    const title = esc(l.title);
    const counter = l.target > 0
      ? `<button type="button" class="icon" data-act="minus" aria-label="One less">−</button>` +
        `<span class="res-count">${esc(l.count)}/${esc(l.target)}</span>` +
        `<button type="button" class="icon" data-act="plus" aria-label="One more">+</button>`
      : '';
    return `<div class="res-line${l.done ? ' done' : ''}" data-res="${esc(l.id)}">` +
      `<button type="button" class="tick" data-act="tick" aria-pressed="${l.done === true}" ` +
      `aria-label="${esc('Done: ' + l.title)}"${l.target > 0 ? ' disabled' : ''}></button>` +
      `<input type="text" data-act="title" value="${title}" maxlength="${RES_TITLE_MAX}" ` +
      `aria-label="Title">` +
      `<span class="res-counter">${counter}</span>` +
      `<button type="button" class="icon" data-act="poster" aria-pressed="${l.poster === true}" ` +
      `title="Also show as a poster on template D" aria-label="Poster">▣</button>` +
      `<button type="button" class="icon" data-act="repeat" aria-pressed="${l.repeat === true}" ` +
      `title="${esc('Starts again at 0 every ' + kind)}" aria-label="Repeat">↻</button>` +
      `<button type="button" class="icon" data-act="up" aria-label="Up"${i === 0 ? ' disabled' : ''}>↑</button>` +
      `<button type="button" class="icon" data-act="down" aria-label="Down"` +
      `${i === lines.length - 1 ? ' disabled' : ''}>↓</button>` +
      `<button type="button" class="icon" data-act="delete" aria-label="Remove">✕</button></div>`;
  }).join('') || (p ? `<p class="note empty">${esc(`Nothing yet for ${
    p.when === 'current' && kind === 'week' ? 'this week' : name}. An empty list is not drawn on the wallpaper.`)}</p>` : '');

  const past = p !== null && p.when === 'past';
  const full = resFull();
  $('res-add').hidden = past;
  $('res-add-title').disabled = full;
  $('res-add-count').disabled = full;
  $('res-add-btn').disabled = full;
  $('res-add-title').placeholder = 'Add one, e.g. ' + RES_EXAMPLE[kind];
  $('res-list-note').textContent = past || !view ? '' : full ? resLimitText(view)
    : 'A count is optional: "Read 24 books" with 24 shows 0/24 and ticks itself at 24. ' +
      `↻ starts a line again every ${kind}; ▣ also shows it as a poster on template D.`;

  $('res-history').hidden = !res.historyOpen;
  $('res-history').innerHTML = res.history.length
    ? '<ul>' + res.history.map((h) => `<li><button type="button" class="link" ` +
      `data-start="${esc(h.start)}">${esc(periodName(h))}</button>` +
      `${esc(` · ${h.done} of ${h.lines} done`)}</li>`).join('') + '</ul>'
    : `<p class="note">${esc(`No past ${res.tab}s with resolutions yet.`)}</p>`;
  for (const b of all('#res-tabs [data-period]')) press(b, b.dataset.period === res.tab);
}

async function addResolution() {
  const text = $('res-add-title').value.trim();
  if (!text || !res.view) return;
  if (resFull()) {
    toast(resLimitText(res.view));
    return;
  }
  const count = Number.parseInt($('res-add-count').value, 10);
  const target = count > 1 ? Math.min(count, 9999) : 0;
  const p = res.view.period;
  if (await resChange('/api/resolution',
    { period: p.period, start: p.start, title: cutTitle(text), target })) {
    $('res-add-title').value = '';
    $('res-add-count').value = '';
    $('res-add-title').focus();
  }
}

function lineAction(b) {
  const row = b.closest('[data-res]');
  const lines = resLines();
  const i = lines.findIndex((l) => l.id === row.dataset.res);
  if (i < 0) return;
  const l = lines[i];
  const ids = lines.map((x) => x.id);
  const swap = (j) => {
    [ids[i], ids[j]] = [ids[j], ids[i]];
    resChange('/api/resolution/reorder', { ids });
  };
  switch (b.dataset.act) {
    case 'tick': resChange('/api/resolution/tick', { id: l.id, on: !l.done }); break;
    case 'minus':
    case 'plus': {
      const n = Math.min(l.target, Math.max(0, l.count + (b.dataset.act === 'plus' ? 1 : -1)));
      if (n !== l.count) resChange('/api/resolution/count', { id: l.id, count: n });
      break;
    }
    case 'poster': resChange('/api/resolution', { id: l.id, poster: !l.poster }); break;
    case 'repeat': resChange('/api/resolution', { id: l.id, repeat: !l.repeat }); break;
    case 'up': if (i > 0) swap(i - 1); break;
    case 'down': if (i < lines.length - 1) swap(i + 1); break;
    case 'delete': resChange('/api/resolution/delete', { id: l.id }); break;
    default: break;
  }
}

function wireResolutions() {
  delegate('res-tabs', '[data-period]', (b) => {
    res.tab = b.dataset.period;
    res.start = null;
    res.historyOpen = false;
    loadRes();
  });
  on($('res-prev'), 'click', () => { if (res.view) { res.start = res.view.period.prev; loadRes(); } });
  on($('res-next'), 'click', () => { if (res.view) { res.start = res.view.period.next; loadRes(); } });
  on($('res-today'), 'click', () => { res.start = null; loadRes(); });
  on($('res-add-btn'), 'click', () => addResolution());
  for (const id of ['res-add-title', 'res-add-count']) {
    on($(id), 'keydown', (e) => { if (e.key === 'Enter') addResolution(); });
  }
  delegate('res-lines', 'button[data-act]', lineAction);
  on($('res-lines'), 'change', (e) => {
    const field = e.target.closest('input[data-act="title"]');
    if (!field) return;
    const l = resLines().find((x) => x.id === field.closest('[data-res]').dataset.res);
    const text = field.value.trim();
    if (!l || !text || text === l.title) {
      drawResList();
      return;
    }
    resChange('/api/resolution', { id: l.id, title: cutTitle(text) });
  });
  on($('res-history-link'), 'click', async () => {
    res.historyOpen = !res.historyOpen;
    if (res.historyOpen) {
      try { await loadHistory(); } catch (e) { fail(e); }
    }
    drawResList();
  });
  delegate('res-history', 'button[data-start]', (b) => {
    res.start = b.dataset.start;
    loadRes();
  });
}

// Tags and packs: [] means all; a press toggles one of the current set.
function allOrSet(list, names, value, savedList) {
  const now = Array.isArray(list) && list.length ? list : names;
  const next = toggled(now, value);
  if (next.size === 0 || (next.size === names.length && names.every((n) => next.has(n)))) return [];
  return asSet(next, names, savedList);
}

function normaliseHotkey(text) {
  return text.split('+').map((part) => part.length === 1
    ? part.toUpperCase() : part[0].toUpperCase() + part.slice(1).toLowerCase()).join('+');
}

// ---- Start-up ----

function startTimers() {
  setInterval(() => { api('/api/ping').catch(() => {}); }, 20000);
  setInterval(async () => {
    try {
      const st = await api('/api/state');
      state.status = st.status;
      state.paused = st.paused;
      drawStatus();
    } catch (e) { /* the next poll tries again */ }
  }, 8000);
}

function trayOnly() {
  const p = document.createElement('p');
  p.textContent = 'Open the settings from the tray icon.';
  document.body.replaceChildren(p);
}

async function start() {
  wire();
  try {
    await load(true);
  } catch (e) {
    $('status').textContent = 'The app is not running: ' + e.message;
    return;
  }
  openFromQuery();
  startTimers();
}

// "?res=KIND" opens the Resolutions pane on that kind; "&add" focuses its add field too.
function openFromQuery() {
  const query = new URLSearchParams(location.search);
  const kind = query.get('res');
  if (!['year', 'month', 'week'].includes(kind)) return;
  res.tab = kind;
  res.start = null;
  res.focusAdd = query.has('add');
  showPane('resolutions');
}

if (TOKEN) {
  start();  // the document above this script is all there; the state is asked for at once
} else if (document.readyState === 'loading') {
  // After the parser is done, so the page really is one paragraph.
  document.addEventListener('DOMContentLoaded', trayOnly);
} else {
  trayOnly();
}
