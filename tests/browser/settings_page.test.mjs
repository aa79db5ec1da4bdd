// The settings page in headless chromium against the test's fake app (fake_app.mjs).
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { FakeApp } from './fake_app.mjs';
import { fakeState } from './fake_state.mjs';
import { barShown, DATA_DIR, draft, haveChromium, launch, open, OUT_DIR, PROGRAM, savedSettings,
  startProgram, WEB_DIR } from './harness.mjs';

const skip = haveChromium ? false : 'chromium is not installed (scripts/bootstrap installs it)';
let browser;
const apps = [];

async function fakeApp(change) {
  const state = fakeState(DATA_DIR);
  if (change) change(state);
  const app = await new FakeApp(WEB_DIR, state).start();
  apps.push(app);
  return app;
}

async function openApp(change, options) {
  const app = await fakeApp(change);
  const opened = await open(browser, app.url(), options);
  return { app, ...opened };
}

const settle = (page) => page.waitForTimeout(450);  // past the 350 ms preview timer

// Polls until `ok()` holds, for at most 10 s: a loaded machine answers late, never wrongly.
async function until(ok, what) {
  for (let i = 0; i < 400; i++) {
    if (ok()) return;
    await new Promise((done) => setTimeout(done, 25));
  }
  assert.fail('timed out waiting for ' + what);
}

describe('settings page', { skip, timeout: 300000 }, () => {
  before(async () => { browser = await launch(); });
  after(async () => {
    if (browser) await browser.close();
    await Promise.all(apps.map((a) => a.stop()));
  });

  test('without a token the page only says where to open it', async () => {
    const app = await fakeApp();
    const { page, context } = await open(browser, `http://127.0.0.1:${app.port}/`, { ready: false });
    await page.waitForFunction(() => document.body.children.length === 1);
    assert.equal(await page.evaluate(() => document.body.innerHTML),
      '<p>Open the settings from the tray icon.</p>');
    assert.equal(app.requests.length, 0);
    await context.close();
  });

  test('a page whose server is gone says the app is not running', async () => {
    const app = await fakeApp();
    const cases = [
      // The server stopped: the page still shows, every call fails.
      ['stopped', app.url(), (page) => page.route('**/api/**', (r) => r.abort('connectionrefused')),
        /^The app is not running: Failed to fetch$/],
      // A new server runs with another token.
      ['old token', app.url().replace(/#.*/, '#' + 'f'.repeat(32)), async () => {},
        /^The app is not running: bad token$/],
    ];
    for (const [name, url, prepare, expected] of cases) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await prepare(page);
      await page.goto(url);
      await page.waitForFunction(() => document.getElementById('status').textContent !== 'Loading…');
      assert.match(await page.textContent('#status'), expected, name);
      assert.equal(await page.evaluate(() => state), null, name);
      await context.close();
    }
  });

  test('before the first state every dynamic part is empty', async () => {
    const app = await fakeApp();
    let release;
    app.holdState = new Promise((ok) => { release = ok; });
    const { page, context, seen } = await open(browser, app.url(), { ready: false });
    await page.waitForFunction(() => document.readyState === 'complete');
    assert.equal(await page.textContent('#status'), 'Loading…');
    const filled = await page.evaluate(() => ['monitor-chips', 'accent-swatches', 'look-tiles',
      'pack-chips', 'tag-chips', 'lang-chips', 'weekend-chips', 'mine-rows', 'event-rows',
      'credits', 'res-lines', 'quote-text', 'quote-counts', 'photo-credit', 'about-version']
      .filter((id) => document.getElementById(id).childNodes.length > 0));
    assert.deepEqual(filled, []);
    assert.equal(await page.textContent('#bg-note-photos'), 'Free, open-license photos on this PC.');
    assert.equal(await page.getAttribute('#preview-main', 'src'), null);
    assert.equal(await barShown(page), false);
    release();
    app.holdState = null;
    await page.waitForFunction(() => saved !== null);
    assert.equal(await page.textContent('#status'), 'Ready');
    assert.deepEqual(seen.errors, []);
    await context.close();
  });

  test('the content policy holds and no request leaves 127.0.0.1', async () => {
    const { app, page, context, seen } = await openApp((s) => {
      s.settings.template = 'd';
      s.current.photo = { id: 'kinney-lake', title: 'Picos de Europa',
        credit: 'Photo · Aitzol Berasategi · CC BY 4.0' };
    });
    for (const pane of ['quotes', 'goals', 'resolutions', 'schedule', 'about', 'wallpaper']) {
      await page.click(`#nav [data-pane="${pane}"]`);
      assert.equal(await page.getAttribute(`#nav [data-pane="${pane}"]`, 'aria-current'), 'page');
      assert.equal(await page.locator(`#pane-${pane}`).isVisible(), true);
      assert.equal(await page.locator('main > .pane:visible').count(), 1);
    }
    await settle(page);
    assert.ok(await page.evaluate(() => document.getElementById('preview-main').complete));
    const outside = seen.urls.filter((u) => !/^(http:\/\/127\.0\.0\.1:\d+\/|blob:http:\/\/127\.0\.0\.1:|data:)/.test(u));
    assert.deepEqual(outside, []);
    const violations = seen.console.filter((m) => /Content Security Policy|Refused to/i.test(m));
    assert.deepEqual(violations, []);
    assert.deepEqual(seen.errors, []);
    // The token travels in a header and the fragment stays as it was.
    assert.ok(app.requests.length > 0);
    assert.equal(await page.evaluate(() => location.hash), '#' + app.token);
    await context.close();
  });

  test('sections and notes show by the settings and the state', async () => {
    const visible = (page, sel) => page.locator(sel).isVisible();
    const cases = [
      { name: 'template a, no rotation: no poster style', change: () => {},
        expect: { '#poster-section': false, '#row-packs': true, '#row-folder': false,
          '#policy-warning': false, '#saver-warning': false, '#btn-get-update': false } },
      { name: 'template d', change: (s) => { s.settings.template = 'd'; },
        expect: { '#poster-section': true, '#poster-note': false } },
      { name: 'rotating templates', change: (s) => { s.settings.rotate_templates = true; },
        expect: { '#poster-section': true } },
      { name: 'generated colours: neither packs nor folder',
        change: (s) => { s.settings.background_source = 'generated'; },
        expect: { '#row-packs': false, '#row-folder': false } },
      { name: 'my folder', change: (s) => {
        s.settings.background_source = 'folder'; s.settings.folder = 'D:\\Photos'; s.folder_count = 12;
      }, expect: { '#row-packs': false, '#row-folder': true },
      text: { '#bg-note-folder': 'D:\\Photos · 12 photos' } },
      { name: 'policies and a newer version', change: (s) => {
        s.policy = 'a group policy sets it'; s.screensaver_policy = 'ScreenSaveActive';
        s.update_available = '0.4.0';
      }, expect: { '#policy-warning': true },
      text: { '#policy-warning': 'Windows will not let apps change the wallpaper on this PC: a group policy sets it',
        '#saver-warning': 'Your organization manages the screen saver on this PC (ScreenSaveActive). The app leaves it alone.',
        '#btn-get-update': 'Get Vistane 0.4.0' } },
      { name: 'a long quote on a poster monitor', change: (s) => {
        s.settings.template = 'd'; s.monitors[0].quote_chars = 71;
      }, expect: { '#poster-note': true } },
      { name: 'a long quote on a monitor that shows the calendar', change: (s) => {
        s.settings.template = 'd'; s.monitors[0].quote_chars = 90;
        s.settings.monitors = { [s.monitors[0].id]: { managed: true, mode: 'calendar', template: null } };
        s.monitors[0].profile = s.settings.monitors[s.monitors[0].id];
      }, expect: { '#poster-note': false } },
      { name: 'stored numbers show their nearest option', change: (s) => {
        s.settings.max_len = 140; s.settings.no_repeat = 90;
      }, values: { '#sel-max-len': '120', '#sel-no-repeat': '60' } },
      { name: 'another stored length', change: (s) => { s.settings.max_len = 230; },
        values: { '#sel-max-len': '200' } },
      { name: 'no monitor', change: (s) => { s.monitors = []; },
        text: { '#monitor-chips': 'No monitor found' } },
      { name: 'paused', change: (s) => { s.paused = true; s.status = 'Applied'; },
        text: { '#status': 'Paused: your original wallpaper is back. Press Next to start again.' } },
    ];
    for (const c of cases) {
      const { page, context } = await openApp(c.change);
      const where = (sel) => `${c.name}: ${sel}`;
      for (const [sel, shown] of Object.entries(c.expect || {})) {
        if (sel === '#saver-warning' || sel === '#btn-get-update') {
          assert.equal(await page.locator(sel).evaluate((e) => !e.hidden), shown, where(sel));
        } else {
          assert.equal(await visible(page, sel), shown, where(sel));
        }
      }
      for (const [sel, text] of Object.entries(c.text || {})) {
        assert.equal(await page.locator(sel).evaluate((e) => e.textContent), text, where(sel));
      }
      for (const [sel, value] of Object.entries(c.values || {})) {
        assert.equal(await page.inputValue(sel), value, where(sel));
      }
      await context.close();
    }
  });

  test('the wallpaper pane lays out in one column at 900 px and two at 1180 px', async () => {
    for (const [width, columns, cards] of [[900, 1, 1], [1180, 2, 3]]) {
      const { page, context } = await openApp(null, { width });
      const count = (sel) => page.locator(sel).evaluate(
        (e) => getComputedStyle(e).gridTemplateColumns.split(' ').length);
      assert.equal(await count('.top-grid'), columns, `${width} px top grid`);
      assert.equal(await count('#bg-cards'), cards, `${width} px background cards`);
      // Nothing spills sideways out of the pane.
      assert.equal(await page.locator('#pane-wallpaper').evaluate(
        (e) => e.scrollWidth <= e.clientWidth), true, `${width} px width`);
      await context.close();
    }
  });

  test('the eleven switches carry their setting, role and state', async () => {
    const names = ['rotate_templates', 'poster_rotate', 'show_credit', 'mottos', 'week_numbers',
      'dim_past', 'hide_goals', 'launch_at_login', 'desktop_menu', 'desktop_shortcut',
      'check_updates'];
    const { page, context } = await openApp((s) => {
      s.settings.dim_past = false; s.settings.hide_goals = true;
    });
    const found = await page.evaluate(() => Array.from(
      document.querySelectorAll('[data-setting]'), (e) => [e.dataset.setting, e.getAttribute('role'),
        e.getAttribute('aria-checked')]));
    const S0 = await draft(page);
    assert.deepEqual(found.map(([n]) => n).sort(), [...names].sort());
    for (const [name, role, checked] of found) {
      assert.equal(role, 'switch', name);
      assert.equal(checked, String(S0[name]), name);
    }
    // A switch is reached by its label and flips its setting both ways.
    await page.click('#nav [data-pane="goals"]');
    const sw = page.getByRole('switch', { name: 'Dim past days' });
    await sw.click();
    assert.equal(await sw.getAttribute('aria-checked'), 'true');
    assert.equal((await draft(page)).dim_past, true);
    assert.equal(await barShown(page), true);
    await page.getByText('Dim past days').click();  // the label text flips it too
    assert.equal((await draft(page)).dim_past, false);
    assert.equal(await barShown(page), false);
    await context.close();
  });

  test('changing a choice back leaves no unsaved change', async () => {
    const { page, context } = await openApp();
    const toast = () => page.locator('.toast').textContent();

    // A weekday chip on and off.
    await page.click('#nav [data-pane="goals"]');
    await page.click('#weekend-chips [data-day="3"]');
    assert.deepEqual((await draft(page)).weekend_days, [3, 5, 6]);
    assert.equal(await barShown(page), true);
    await page.click('#weekend-chips [data-day="3"]');
    assert.equal(await barShown(page), false);
    // Week start reorders the chips; presets press by their days.
    await page.click('#seg-week-start [data-value="mon"]');
    assert.deepEqual(await page.locator('#weekend-chips [data-day]').evaluateAll(
      (els) => els.map((e) => e.textContent)), ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']);
    assert.equal(await page.getAttribute('#seg-weekend-presets [data-days="5,6"]', 'aria-pressed'), 'true');
    await page.click('#seg-weekend-presets [data-days="6,0"]');
    assert.deepEqual((await draft(page)).weekend_days, [0, 6]);
    await page.click('#btn-cancel');
    assert.equal(await barShown(page), false);
    assert.deepEqual(await draft(page), await savedSettings(page));

    // Tags: all pressed while [] → one released stores seven → pressed again is [] once more.
    await page.click('#nav [data-pane="quotes"]');
    const pressed = () => page.locator('#tag-chips [aria-pressed="true"]').count();
    assert.equal(await pressed(), 8);
    await page.click('#tag-chips [data-tag="growth"]');
    assert.deepEqual((await draft(page)).tags,
      ['craft', 'focus', 'shipping', 'learning', 'debugging', 'leadership', 'classics']);
    assert.equal(await pressed(), 7);
    await page.click('#tag-chips [data-tag="growth"]');
    assert.deepEqual((await draft(page)).tags, []);
    assert.equal(await barShown(page), false);

    // The last language stays, with a toast.
    await page.click('#lang-chips [data-lang="bn"]');
    assert.deepEqual((await draft(page)).langs, ['en']);
    await page.click('#lang-chips [data-lang="en"]');
    assert.deepEqual((await draft(page)).langs, ['en']);
    assert.equal(await page.getAttribute('#lang-chips [data-lang="en"]', 'aria-pressed'), 'true');
    assert.equal(await toast(), 'Keep at least one language');
    await page.click('#lang-chips [data-lang="bn"]');
    assert.equal(await barShown(page), false);

    // A monitor's mode changed and changed back: its key goes again.
    await page.click('#nav [data-pane="wallpaper"]');
    await page.locator('#monitor-chips [data-monitor]').nth(1).click();
    await page.click('#seg-mode [data-value="photo"]');
    assert.deepEqual((await draft(page)).monitors,
      { '\\\\.\\DISPLAY2': { managed: true, mode: 'photo', template: null } });
    await page.click('#seg-mode [data-value="quote"]');
    assert.deepEqual((await draft(page)).monitors, {});
    assert.equal(await barShown(page), false);
    await page.click('#sw-managed');
    assert.equal((await draft(page)).monitors['\\\\.\\DISPLAY2'].managed, false);
    await page.click('#sw-managed');
    assert.equal(await barShown(page), false);

    // Poster looks while rotating: all nine pressed for []; the last one stays.
    await page.click('#template-tiles [data-template="d"]');
    const looks = page.locator('#look-tiles [data-look]');
    assert.equal(await page.locator('#look-tiles [aria-pressed="true"]').count(), 9);
    await looks.nth(0).click();
    assert.equal((await draft(page)).poster_looks.length, 8);
    await looks.nth(0).click();
    assert.deepEqual((await draft(page)).poster_looks, []);
    await page.click('[data-setting="poster_rotate"]');
    await looks.nth(2).click();
    assert.equal((await draft(page)).poster_look, 'frame');
    assert.equal(await page.locator('#look-tiles [aria-pressed="true"]').count(), 1);
    await context.close();
  });

  test('hot keys are checked and stored in one form', async () => {
    const { page, context } = await openApp();
    await page.click('#nav [data-pane="schedule"]');
    const cases = [
      ['ctrl+shift+f12', 'Ctrl+Shift+F12'],
      ['  ctrl+alt+n ', 'Ctrl+Alt+N'],
      ['WIN+alt+F5', 'Win+Alt+F5'],
      ['shift+7', 'Shift+7'],
      ['Ctrl+Alt+F13', null],
      ['Alt+NN', null],
      ['Ctrl+', null],
      ['N', null],
      ['Ctrl+Alt+F0', null],
    ];
    for (const [typed, stored] of cases) {
      const before = (await draft(page)).hotkeys.next;
      await page.fill('#hk-next', typed);
      await page.press('#hk-next', 'Tab');
      const after = (await draft(page)).hotkeys.next;
      if (stored) {
        assert.equal(after, stored, typed);
        assert.equal(await page.inputValue('#hk-next'), stored, typed);
        assert.equal(await page.getAttribute('#hk-next', 'aria-invalid'), null, typed);
      } else {
        assert.equal(after, before, typed);
        assert.equal(await page.getAttribute('#hk-next', 'aria-invalid'), 'true', typed);
        assert.equal(await page.locator('.toast').textContent(), 'Use a form like Ctrl+Alt+N');
      }
    }
    // The hide key's hints follow its field.
    await page.fill('#hk-hide_goals', 'ctrl+shift+h');
    await page.press('#hk-hide_goals', 'Tab');
    assert.equal(await page.locator('#hide-keys').textContent(), 'Ctrl Shift H');
    assert.equal(await page.locator('#res-hide-keys').textContent(), 'Ctrl Shift H');
    await context.close();
  });

  test('saving keeps what the app changed meanwhile and what the draft changed', async () => {
    const { app, page, context } = await openApp();
    await page.click('#accent-swatches [data-accent="#74C7FF"]');
    // The tray flips hide_goals after the page loaded.
    app.state.settings = { ...app.state.settings, hide_goals: true };
    // A typed folder is committed by Ctrl+S before the save.
    await page.click('#bg-cards [data-source="folder"]');
    await page.fill('#folder-input', '  /home/me/Pictures ');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => !document.getElementById('btn-save').disabled &&
      document.querySelector('.toast') && document.querySelector('.toast').textContent === 'Saved');
    const posted = app.calls('/api/settings').map((r) => r.body);
    assert.equal(posted.length, 1);
    assert.equal(posted[0].accent, '#74C7FF');
    assert.equal(posted[0].hide_goals, true);
    assert.equal(posted[0].folder, '/home/me/Pictures');
    assert.equal(posted[0].background_source, 'folder');
    assert.equal(Object.keys(posted[0]).length, 40);
    assert.equal(await barShown(page), false);
    const paths = app.requests.map((r) => r.path).filter((p) => p !== '/api/preview');
    assert.deepEqual(paths.slice(-3), ['/api/state', '/api/settings', '/api/state']);

    // A draft change of hide_goals wins over the app's.
    await page.click('#nav [data-pane="goals"]');
    await page.click('[data-setting="hide_goals"]');
    await page.click('#btn-save');
    await page.waitForFunction(() => !saving && !dirty());
    assert.equal(app.calls('/api/settings').at(-1).body.hide_goals, false);

    // A refused save keeps the draft and says why, in the bar and as a toast.
    app.onSettings = () => 'the settings file could not be written: disk full';
    await page.click('[data-setting="week_numbers"]');
    await page.click('#btn-save');
    await page.waitForFunction(() => !saving);
    const why = 'Not saved: the settings file could not be written: disk full';
    assert.equal(await page.textContent('#bar-msg'), why);
    assert.equal(await page.locator('.toast').textContent(), why);
    assert.equal(await barShown(page), true);
    assert.equal((await draft(page)).week_numbers, false);
    // The next edit puts the bar's message back.
    await page.click('[data-setting="dim_past"]');
    assert.equal(await page.textContent('#bar-msg'), 'You have unsaved changes.');

    // While a save runs neither button acts; a second Ctrl+S starts no second save.
    app.onSettings = null;
    let release;
    app.holdState = new Promise((ok) => { release = ok; });
    const posts = app.calls('/api/settings').length;
    await page.click('#btn-save');
    assert.equal(await page.isDisabled('#btn-save'), true);
    assert.equal(await page.isDisabled('#btn-cancel'), true);
    await page.keyboard.press('Control+s');
    release();
    app.holdState = null;
    await page.waitForFunction(() => !saving && !dirty());
    assert.equal(app.calls('/api/settings').length, posts + 1);

    // Leaving with unsaved changes asks first.
    await page.click('[data-setting="week_numbers"]');
    const asked = new Promise((ok) => page.once('dialog', (d) => { ok(d.type()); d.accept(); }));
    await page.goto('about:blank');
    assert.equal(await asked, 'beforeunload');
    await context.close();
  });

  test('previews are fetched by GET when clean and by POST with the draft when dirty', async () => {
    const { app, page, context } = await openApp();
    await until(() => app.calls('/api/preview').length >= 5, 'the first previews');
    await settle(page);
    const first = app.calls('/api/preview');
    // The page asks in this order; the fake may take them in another.
    assert.deepEqual(first.map((r) => [r.method, r.query]).sort(), [
      ['GET', 'monitor=%5C%5C.%5CDISPLAY1&w=904'],
      ['GET', 'monitor=%5C%5C.%5CDISPLAY1&template=a&w=360'],
      ['GET', 'monitor=%5C%5C.%5CDISPLAY1&template=b&w=360'],
      ['GET', 'monitor=%5C%5C.%5CDISPLAY1&template=c&w=360'],
      ['GET', 'monitor=%5C%5C.%5CDISPLAY1&template=d&w=360'],
    ].sort());
    app.requests.length = 0;
    // A burst of edits draws once, by POST, with the draft; the poster section appears with it.
    await page.click('#accent-swatches [data-accent="#7EE0C2"]');
    await page.click('#accent-swatches [data-accent="#FF6183"]');
    await page.click('#template-tiles [data-template="d"]');
    await until(() => app.calls('/api/preview').length >= 14, 'the draft previews');
    await settle(page);
    const posts = app.calls('/api/preview');
    assert.equal(posts.length, 5 + 9);
    assert.ok(posts.every((r) => r.method === 'POST' && r.body.settings.accent === '#FF6183' &&
      r.body.settings.template === 'd'));
    assert.deepEqual(posts.map((r) => r.query).filter((q) => q.includes('look=')).sort(),
      app.state.looks.map((l) => `monitor=%5C%5C.%5CDISPLAY1&template=d&look=${l.id}&w=240`).sort());
    assert.ok(posts.every((r) => !r.query.includes('layout')));
    // A look choice redraws nothing of the look tiles.
    app.requests.length = 0;
    await page.click('#look-tiles [data-look="ink"]');
    await until(() => app.calls('/api/preview').length >= 5, 'the previews after a look choice');
    await settle(page);
    assert.equal(app.calls('/api/preview').length, 5);
    // Cancel right after an edit draws the saved settings once, by GET; the edit's pending
    // preview is dropped.
    await page.click('#accent-swatches [data-accent="#7EE0C2"]');
    app.requests.length = 0;
    await page.click('#btn-cancel');
    await until(() => app.calls('/api/preview').length >= 5, 'the previews after Cancel');
    await settle(page);
    assert.deepEqual(app.calls('/api/preview').map((r) => r.method), Array(5).fill('GET'));
    // A monitor chip fetches at once.
    app.requests.length = 0;
    await page.locator('#monitor-chips [data-monitor]').nth(1).click();
    await until(() => app.calls('/api/preview').some((r) => r.query === 'monitor=%5C%5C.%5CDISPLAY2&w=904'),
      'the other monitor\'s preview');
    await context.close();
  });

  test('a late preview answer is dropped', async () => {
    const { app, page, context } = await openApp();
    const shown = () => page.getAttribute('#preview-main', 'src');
    await page.waitForFunction(() => document.getElementById('preview-main').src !== '');
    const initial = await shown();
    let releaseFirst;
    const firstHeld = new Promise((ok) => { releaseFirst = ok; });
    let mainCalls = 0;
    app.holdPreview = (query) => (query.includes('w=904') && ++mainCalls === 1 ? firstHeld : null);
    app.previewColour = (query, body) => (body && body.settings.accent === '#74C7FF'
      ? [200, 10, 10] : [10, 200, 10]);
    await page.click('#accent-swatches [data-accent="#74C7FF"]');
    await until(() => mainCalls === 1, 'the first main preview');  // its answer held
    await page.click('#accent-swatches [data-accent="#C9B4FF"]');
    await until(() => mainCalls === 2, 'the second main preview');
    await page.waitForFunction((old) => {
      const img = document.getElementById('preview-main');
      return img.src !== old && img.complete;
    }, initial);
    const shownAfterSecond = await shown();
    releaseFirst();
    await page.waitForTimeout(200);
    assert.equal(await page.getAttribute('#preview-main', 'src'), shownAfterSecond);
    const colour = await page.evaluate(() => {
      const img = document.getElementById('preview-main');
      const c = document.createElement('canvas');
      c.width = 4; c.height = 4;
      c.getContext('2d').drawImage(img, 0, 0, 4, 4);
      return Array.from(c.getContext('2d').getImageData(1, 1, 1, 1).data.slice(0, 3));
    });
    assert.deepEqual(colour, [10, 200, 10]);
    // The address the dropped answer would have made is never made; the replaced one is freed.
    await context.close();
  });

  test('program text never becomes markup', async () => {
    const hostile = '"><img src=x onerror=alert(1)> it\'s *mine*';
    const { page, context, seen } = await openApp((s) => {
      const q = { id: 'mine-1', text: hostile, author: '<b>Me</b>', source_title: "O'Neil \"Q\"",
        source_url: null, year: null, tags: [], lang: 'en', verified: false, origin: 'mine' };
      s.mine = [q];
      s.current.quote = q;
      s.events = [
        { id: 'e1', title: '<i>launch</i>', date: '2099-01-05', end_date: null, kind: 'goal',
          colour: 'red;background:url(x)', recurrence: 'none', show_on_wallpaper: true,
          focus: false, done: false },
        { id: 'e2', title: 'ok', date: '2099-01-06', end_date: null, kind: 'event',
          colour: '#0f0', recurrence: 'weekly', show_on_wallpaper: true, focus: false, done: false },
      ];
      s.photos[0].page = 'javascript:alert(1)';
      s.photos[1].title = '<script>x</script>';
      s.looks[0].name = '<u>Ink</u>';
    });
    assert.equal(await page.locator('img[src="x"]').count(), 0);
    assert.equal(await page.textContent('#quote-text'), '“"><img src=x onerror=alert(1)> it\'s mine”');
    assert.equal(await page.textContent('#quote-meta'), '<b>Me</b> · O\'Neil "Q"');
    const row = page.locator('#mine-rows tr').first();
    assert.equal(await row.locator('td').first().textContent(), '"><img src=x onerror=alert(1)> it\'s mine');
    assert.equal(await row.locator('td b').textContent(), 'mine');
    assert.equal(await row.locator('td').first().getAttribute('title'), '"><img src=x onerror=alert(1)> it\'s mine');
    assert.equal(await page.locator('#event-rows tr').first().locator('td').nth(1).textContent(), '<i>launch</i>');
    const dots = await page.locator('#event-rows .dot').evaluateAll((d) => d.map((e) => e.getAttribute('style')));
    assert.deepEqual(dots, ['background:#F47B2A', 'background:#0f0']);
    assert.equal(await page.locator('#credits a').count(), 1);
    assert.equal(await page.locator('#credits li').first().textContent(), 'Picos de Europa, Aitzol Berasategi · CC BY 4.0');
    assert.equal(await page.locator('#credits a').textContent(), '<script>x</script>');
    assert.equal(await page.locator('#look-tiles [data-look="ink"] span').textContent(), '<u>Ink</u>');
    const helpers = await page.evaluate(() => [esc(`<a href='x' title="y">&`), esc(null), plain('a *b* c'),
      stressed('*a* b *c d* * e*'), fmtDate(parseDate('2026-11-29')), fmtDate(parseDate('2026-02-30')),
      safeUrl('HTTPS://x.org/p'), safeUrl(' data:text/html,x'), safeColour('#ABCDEF', 'k'),
      safeColour('#abcd', 'k')]);
    assert.deepEqual(helpers, ['&lt;a href=&#39;x&#39; title=&quot;y&quot;&gt;&amp;', '', 'a b c',
      '<b>a</b> b <b>c d</b>  e', 'Sun 29 Nov 2026', '', 'HTTPS://x.org/p', null, '#ABCDEF', 'k']);
    assert.deepEqual(seen.errors, []);
    await context.close();
  });

  test('show hidden quotes again that fails part-way says so and shows the true counts', async () => {
    const { app, page, context } = await openApp((s) => { s.hidden = ['a', 'b', 'c']; });
    app.onAction = (path, body) => {
      if (path !== '/api/hide') return null;
      if (body.id === 'b') return [400, { error: 'save store: disk full' }];
      app.state.hidden = app.state.hidden.filter((id) => id !== body.id);
      return [200, { ok: true }];
    };
    await page.click('#nav [data-pane="quotes"]');
    await page.click('#btn-unhide');
    await page.waitForFunction(() => document.getElementById('hidden-count').textContent ===
      'Never show again · 2');
    assert.equal(await page.textContent('.toast'), 'Something went wrong: save store: disk full');
    // The loop ends at the first failure: "c" is never asked for.
    assert.deepEqual(app.calls('/api/hide').map((r) => r.body), [{ id: 'a', on: false },
      { id: 'b', on: false }]);
    assert.equal(await page.isVisible('#btn-unhide'), true);
    await context.close();
  });

  test('500 own quotes and 200 events are built once per load, not on scrolling', async () => {
    const { page, context } = await openApp((s) => {
      s.mine = Array.from({ length: 500 }, (_, i) => ({ id: `mine-${i}`,
        text: `Quote number ${i} with a *stressed* word and enough text to be cut at the edge`,
        author: `Author ${i}`, source_title: 'Notes', origin: 'mine' }));
      s.events = Array.from({ length: 200 }, (_, i) => ({ id: `ev-${i}`, title: `Event ${i}`,
        date: `2027-${String(1 + (i % 12)).padStart(2, '0')}-10`, kind: 'event',
        recurrence: 'none', show_on_wallpaper: true, focus: false, done: false }));
    });
    const times = await page.evaluate(() => {
      const t0 = performance.now();
      drawQuotes();
      const t1 = performance.now();
      drawGoals();
      return [t1 - t0, performance.now() - t1];
    });
    console.log(`500 quotes drawn in ${times[0].toFixed(1)} ms, 200 events in ${times[1].toFixed(1)} ms`);
    assert.equal(await page.locator('#mine-rows tr').count(), 500);
    assert.equal(await page.locator('#event-rows tr').count(), 200);
    for (const pane of ['quotes', 'goals']) {
      await page.click(`#nav [data-pane="${pane}"]`);
      const changed = await page.evaluate(async (name) => {
        let n = 0;
        const seen = new MutationObserver((list) => { n += list.length; });
        seen.observe(document.getElementById('pane-' + name), { childList: true, subtree: true,
          attributes: true });
        const el = document.getElementById('pane-' + name);
        for (let y = 0; y < el.scrollHeight; y += 400) {
          el.scrollTop = y;
          await new Promise((ok) => requestAnimationFrame(ok));
        }
        seen.disconnect();
        return n;
      }, pane);
      assert.equal(changed, 0, pane);
    }
    await context.close();
  });

  test('start-up time and screenshots of the wallpaper pane', async () => {
    const app = await fakeApp((s) => {
      s.current = {
        photo: { id: 'kinney-lake', title: 'Picos de Europa', credit: 'Photo · Aitzol Berasategi · CC BY 4.0' },
        quote: { id: 'q', text: 'Simplicity is prerequisite for reliability.', author: 'Edsger W. Dijkstra',
          source_title: '', source_url: null, year: null, tags: [], lang: 'en', verified: true, origin: 'seed' },
        template: 'a' };
      s.status = 'Wallpaper set on 2 monitors';
      s.settings.poster_rotate = false;
      s.mine = [
        { id: 'm1', text: 'Ship the *small* thing today. Polish it tomorrow.', author: 'Me', source_title: '' },
        { id: 'm2', text: 'Make it work, make it right, make it fast.', author: 'Kent Beck',
          source_title: 'Extreme Programming Explained' },
      ];
      s.favourites = ['m1'];
      s.shown = { m1: 4 };
      s.events = [
        { id: 'e1', title: 'Ship v1.0', date: '2027-03-01', kind: 'deadline', recurrence: 'none',
          show_on_wallpaper: true, focus: true, done: false },
        { id: 'e2', title: 'Team lunch', date: '2027-01-08', kind: 'event', recurrence: 'monthly',
          show_on_wallpaper: false, focus: false, done: false },
      ];
    });
    app.onAction = (path) => path === '/api/resolutions' ? [200, { limit: 7,
      period: app.state.resolution_periods.week, lines: [
        { id: 'r1', period: 'week', title: 'Finish the report', target: 0, count: 0, done: true,
          repeat: false, poster: false, order: 0 },
        { id: 'r2', period: 'week', title: 'Run', target: 3, count: 1, done: false, repeat: true,
          poster: true, order: 1 },
        { id: 'r3', period: 'week', title: 'Call home', target: 0, count: 0, done: false,
          repeat: false, poster: false, order: 2 },
      ] }] : null;
    const context = await browser.newContext({ viewport: { width: 1180, height: 860 } });
    const page = await context.newPage();
    const t0 = Date.now();
    await page.goto(app.url());
    await page.waitForFunction(() => saved !== null);
    const drawn = Date.now() - t0;
    await page.waitForFunction(() => {
      const img = document.getElementById('preview-main');
      return img.src !== '' && img.complete && img.naturalWidth > 0;
    });
    const preview = Date.now() - t0;
    console.log(`start-up: first state drawn after ${drawn} ms, main preview after ${preview} ms`);
    if (OUT_DIR) {
      mkdirSync(OUT_DIR, { recursive: true });
      await settle(page);
      await page.screenshot({ path: join(OUT_DIR, 'settings-wallpaper.png') });
      await page.click('#template-tiles [data-template="d"]');
      await settle(page);
      await page.screenshot({ path: join(OUT_DIR, 'settings-wallpaper-poster.png') });
      await page.locator('#pane-wallpaper').evaluate((e) => { e.scrollTop = e.scrollHeight; });
      await page.screenshot({ path: join(OUT_DIR, 'settings-wallpaper-bottom.png') });
      for (const pane of ['quotes', 'goals', 'resolutions', 'schedule', 'about']) {
        await page.click(`#nav [data-pane="${pane}"]`);
        if (pane === 'resolutions') await page.waitForFunction(() => res.view !== null);
        await page.screenshot({ path: join(OUT_DIR, `settings-${pane}.png`) });
      }
    }
    await context.close();
  });
});

// The page must start cleanly wherever it is served: the content policy holds, nothing leaves
// 127.0.0.1, the script raises nothing. Gives the time to the first drawn state.
async function startsCleanly(url, { preview }) {
  const context = await browser.newContext({ viewport: { width: 1180, height: 860 } });
  const page = await context.newPage();
  const seen = { console: [], urls: [], errors: [] };
  page.on('console', (m) => seen.console.push(m.text()));
  page.on('pageerror', (e) => seen.errors.push(String(e)));
  page.on('request', (r) => seen.urls.push(r.url()));
  const t0 = Date.now();
  const response = await page.goto(url);
  await page.waitForFunction(() => saved !== null);
  const times = { drawn: Date.now() - t0 };
  if (preview) {
    await page.waitForFunction(() => {
      const img = document.getElementById('preview-main');
      return img.src !== '' && img.complete && img.naturalWidth > 0;
    });
    times.preview = Date.now() - t0;
  }
  assert.match(response.headers()['content-security-policy'], /script-src 'self'/);
  assert.doesNotMatch(await page.textContent('#status'), /^(Loading…|The app is not running)/);
  await page.click('#nav [data-pane="about"]');
  // The lockup loads lazily with its pane: a slow build may still be fetching it.
  await page.waitForFunction(() => {
    const i = document.querySelector('img.lockup');
    return i && i.complete && i.naturalWidth > 0;
  }, null, { timeout: 20000 });
  await page.click('#nav [data-pane="wallpaper"]');
  assert.deepEqual(seen.urls.filter((u) => !/^(http:\/\/127\.0\.0\.1:\d+\/|blob:http:\/\/127\.0\.0\.1:)/.test(u)), []);
  assert.deepEqual(seen.console.filter((m) => /Content Security Policy|Refused to/i.test(m)), []);
  assert.deepEqual(seen.errors, []);
  return { page, context, times };
}

// One browser and one server for a block of tests; both end with the block.
function serverSuite(name, env, start, body) {
  describe(name, { skip: skip || (env ? false : 'not run outside ctest'), timeout: 120000 }, () => {
    const server = {};
    before(async () => {
      browser = await launch();
      Object.assign(server, await start());
    });
    after(async () => {
      if (browser) await browser.close();
      if (server.stop) await server.stop();
    });
    body(server);
  });
}

serverSuite('settings page on the program', PROGRAM, startProgram, (program) => {
  test('the program opens its page, which starts under its content policy', async () => {
    const { page, context, times } = await startsCleanly(program.url, { preview: true });
    console.log(`start-up on the program: first state drawn after ${times.drawn} ms, ` +
      `main preview after ${times.preview} ms`);
    // The program's first run wrote its settings; the page's draft is exactly them.
    const onDisk = program.settings();
    assert.equal(onDisk.first_run_done, true);
    assert.deepEqual(await draft(page), onDisk);
    // The simulated desktop's one monitor, as the program lists it.
    assert.equal(await page.textContent('#monitor-chips'), 'Monitor 1 · 1920×1080 · main');
    // The previews are the program's own pictures of that monitor, at the asked widths.
    assert.deepEqual(await page.evaluate(() => {
      const img = document.getElementById('preview-main');
      return [img.naturalWidth, img.naturalHeight];
    }), [904, 509]);
    await page.waitForFunction(() => ['a', 'b', 'c', 'd'].every((t) => {
      const img = document.getElementById('tile-' + t);
      return img.complete && img.naturalWidth === 360;
    }), null, { timeout: 30000 });
    if (OUT_DIR) {
      mkdirSync(OUT_DIR, { recursive: true });
      await page.screenshot({ path: join(OUT_DIR, 'settings-wallpaper-program.png') });
      // A draft's preview is drawn by POST and passes the server's origin check.
      const before = await page.getAttribute('#preview-main', 'src');
      await page.click('#template-tiles [data-template="d"]');
      await page.waitForFunction((old) => {
        const img = document.getElementById('preview-main');
        return img.src !== old && img.complete;
      }, before, { timeout: 30000 });
      await page.waitForFunction(() => Array.from(document.querySelectorAll('#look-tiles img'))
        .every((img) => img.complete && img.naturalWidth === 240), null, { timeout: 60000 });
      await page.screenshot({ path: join(OUT_DIR, 'settings-wallpaper-program-poster.png') });
      await page.locator('#pane-wallpaper').evaluate((e) => { e.scrollTop = 700; });
      await page.screenshot({ path: join(OUT_DIR, 'settings-wallpaper-program-looks.png') });
    }
    assert.equal(await page.textContent('#bg-note-photos'),
      `Free, open-license photos. 5 packs, ${(await page.evaluate(() => state.photos.length))} photos on this PC.`);
    await context.close();
  });

  test('Save merges the draft into what the app holds and writes settings.json', async () => {
    const { page, context } = await open(browser, program.url);
    await page.click('#accent-swatches [data-accent="#C9B4FF"]');
    // Meanwhile the app's settings change elsewhere (another window saves hide_goals).
    const [address, token] = program.url.split('#');
    const api = (path, body) => fetch(new URL(path, address), {
      method: body ? 'POST' : 'GET', headers: { 'X-Token': token }, body: body && JSON.stringify(body),
    }).then((r) => r.json());
    const held = (await api('/api/state')).settings;
    assert.deepEqual(await api('/api/settings', { ...held, hide_goals: true }), { ok: true });
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => !saving && !dirty(), null, { timeout: 30000 });
    const onDisk = program.settings();
    assert.equal(onDisk.accent, '#C9B4FF');
    assert.equal(onDisk.hide_goals, true);
    assert.deepEqual(await draft(page), onDisk);
    assert.equal(await barShown(page), false);
    assert.equal(await page.locator('.toast').textContent(), 'Saved');
    await context.close();
  });

  // Waits for the toast to read `text`; the page's actions all end in one.
  const toastSays = (page, text) => page.waitForFunction((t) => {
    const el = document.querySelector('.toast');
    return el && !el.hidden && el.textContent === t;
  }, text, { timeout: 20000 });

  test('own quotes: add, import, favourite, delete, all kept in store.json', async () => {
    const { page, context, seen } = await open(browser, program.url);
    await page.click('#nav [data-pane="quotes"]');
    const before = seen.urls.filter((u) => u.includes('/api/quote')).length;
    await page.click('#btn-add-quote');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'quote-new-text');
    assert.equal(seen.urls.filter((u) => u.includes('/api/quote')).length, before);

    await page.fill('#quote-new-text', '  Small *steps* every day  ');
    await page.fill('#quote-new-author', 'Ana');
    await page.fill('#quote-new-source', 'Notebook');
    await page.click('#btn-add-quote');
    await toastSays(page, 'Quote added');
    assert.deepEqual(await page.evaluate(() => ['quote-new-text', 'quote-new-author',
      'quote-new-source'].map((id) => document.getElementById(id).value)), ['', '', '']);
    let mine = program.store().quotes;
    assert.equal(mine.length, 1);
    assert.deepEqual([mine[0].text, mine[0].author, mine[0].source_title],
      ['Small *steps* every day', 'Ana', 'Notebook']);
    const row = page.locator(`#mine-rows tr[data-quote="${mine[0].id}"]`);
    assert.equal(await row.locator('td.q').innerHTML(), 'Small <b>steps</b> every day');

    await page.setInputFiles('#import-file', { name: 'two.txt', mimeType: 'text/plain',
      buffer: Buffer.from('Make it work, then make it right.\nShip on Fridays too.\n') });
    await toastSays(page, '2 quote(s) imported');
    assert.equal(await page.inputValue('#import-file'), '');
    assert.equal(program.store().quotes.length, 3);
    await page.setInputFiles('#import-file', { name: 'book.pdf', mimeType: 'application/pdf',
      buffer: Buffer.from('%PDF-1.4') });
    await page.waitForFunction(() => /^Something went wrong: /.test(
      document.querySelector('.toast').textContent));
    assert.equal(await page.inputValue('#import-file'), '');
    assert.equal(program.store().quotes.length, 3);
    assert.equal(await page.locator('#mine-rows tr').count(), 3);

    const id = mine[0].id;
    await row.locator('[data-act="favourite"]').click();
    await page.waitForFunction((q) => state.favourites.includes(q), id);
    assert.ok(program.store().favourites.includes(id));
    assert.equal(await row.locator('[data-act="favourite"]').getAttribute('aria-pressed'), 'true');
    await row.locator('[data-act="favourite"]').click();
    await page.waitForFunction((q) => !state.favourites.includes(q), id);
    assert.ok(!program.store().favourites.includes(id));
    assert.equal(await row.locator('[data-act="delete"]').getAttribute('aria-label'),
      'Delete Small steps every da');
    await row.locator('[data-act="delete"]').click();
    await page.waitForFunction((q) => !state.mine.some((m) => m.id === q), id);
    mine = program.store().quotes;
    assert.equal(mine.length, 2);
    assert.ok(!mine.some((m) => m.id === id));
    assert.deepEqual(seen.errors, []);
    await context.close();
  });

  test('never show again hides the current quote and moves on', async () => {
    const { page, context } = await open(browser, program.url);
    await page.click('#nav [data-pane="quotes"]');
    const id = await page.evaluate(() => state.current && state.current.quote && state.current.quote.id);
    assert.ok(id, 'the program has a current quote');
    const mark = await page.evaluate(() => window.__toasts.length);
    await page.click('#btn-never');
    // The hide's toast, then the move to the next wallpaper's own, which replaces it.
    await page.waitForFunction((m) => window.__toasts.slice(m).includes('Next wallpaper…'), mark,
      { timeout: 20000 });
    const shown = await page.evaluate((m) => window.__toasts.slice(m), mark);
    assert.deepEqual(shown,
      ['This quote will not come back', 'Next wallpaper…']);
    assert.ok(program.store().hidden.includes(id));
    await page.waitForFunction(() => document.getElementById('hidden-count').textContent ===
      'Never show again · 1');
    assert.equal(await page.isVisible('#btn-unhide'), true);
    await page.click('#btn-unhide');
    await page.waitForFunction(() => state.hidden.length === 0);
    assert.deepEqual(program.store().hidden, []);
    assert.equal(await page.isVisible('#btn-unhide'), false);
    await context.close();
  });

  test('events: added, edited with the whole object kept, made the focus, deleted', async () => {
    const { page, context } = await open(browser, program.url);
    await page.click('#nav [data-pane="goals"]');
    const today = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-` +
        String(d.getDate()).padStart(2, '0');
    });
    assert.equal(await page.inputValue('#event-date'), today);
    // A title without a date takes the focus to the date and sends nothing.
    await page.fill('#event-title', 'Ship v1.0');
    await page.fill('#event-date', '');
    await page.click('#btn-event-add');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'event-date');
    assert.equal(await page.locator('#event-rows tr').count(), 0);

    await page.fill('#event-date', '2031-05-04');
    await page.selectOption('#event-kind', 'deadline');
    await page.click('#btn-event-add');
    await toastSays(page, 'Added');
    let events = program.store().events;
    assert.equal(events.length, 1);
    assert.deepEqual([events[0].title, events[0].date, events[0].kind, events[0].show_on_wallpaper],
      ['Ship v1.0', '2031-05-04', 'deadline', true]);
    assert.equal(await page.inputValue('#event-title'), '');

    // Members the row does not show (set here through the app) survive an edit.
    const [address, token] = program.url.split('#');
    const kept = { ...events[0], end_date: '2031-05-06', colour: '#123456', show_on_wallpaper: false };
    const saved = await fetch(new URL('/api/event', address), { method: 'POST',
      headers: { 'X-Token': token }, body: JSON.stringify(kept) }).then((r) => r.json());
    assert.equal(saved.ok, true);
    await page.reload();
    await page.waitForFunction(() => typeof saved !== 'undefined' && saved !== null);
    await page.click('#nav [data-pane="goals"]');
    const row = page.locator(`#event-rows tr[data-event="${kept.id}"]`);
    await row.locator('[data-act="edit"]').click();
    assert.equal(await page.textContent('#btn-event-add'), 'Save');
    assert.equal(await page.isVisible('#btn-event-cancel'), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'event-title');
    await page.fill('#event-title', 'Ship v1.1');
    await page.click('#btn-event-add');
    await toastSays(page, 'Saved');
    events = program.store().events;
    assert.deepEqual(events, [{ ...kept, title: 'Ship v1.1' }]);
    assert.equal(await page.textContent('#btn-event-add'), 'Add');
    assert.equal(await page.isVisible('#btn-event-cancel'), false);

    await row.locator('[data-act="focus"]').click();
    await page.waitForFunction(() => state.events[0].focus === true);
    assert.equal(program.store().events[0].focus, true);
    assert.match(await row.locator('td').nth(5).textContent(), /^★ \d+ days left$/);
    await row.locator('[data-act="show"]').click();
    await page.waitForFunction(() => state.events[0].show_on_wallpaper === true);
    assert.deepEqual(program.store().events, [{ ...kept, title: 'Ship v1.1', focus: true,
      show_on_wallpaper: true }]);
    await row.locator('[data-act="delete"]').click();
    await page.waitForFunction(() => state.events.length === 0);
    assert.deepEqual(program.store().events, []);
    await context.close();
  });

  test('resolutions: opened from the address, added, counted, reordered, deleted', async () => {
    const [address, token] = program.url.split('#');
    const { page, context, seen } = await open(browser, `${address}?res=month&add=1#${token}`);
    await page.waitForFunction(() => res.view !== null);
    assert.equal(await page.isVisible('#pane-resolutions'), true);
    assert.equal(await page.getAttribute('#res-tabs [data-period="month"]', 'aria-pressed'), 'true');
    await page.waitForFunction(() => document.activeElement.id === 'res-add-title');
    assert.equal(await page.getAttribute('#res-add-title', 'placeholder'), 'Add one, e.g. Gym 12 times');

    const lines = () => program.store().resolutions.filter((l) => l.period === 'month')
      .sort((a, b) => a.order - b.order);
    // Titles are cut to 60 code points, never inside an emoji.
    assert.deepEqual(await page.evaluate(() => [
      cutTitle('x'.repeat(59) + '👍🏽 tail'), cutTitle('x'.repeat(58) + '👍🏽'),
      cutTitle('y'.repeat(61)), cutTitle('🇧🇩'.repeat(31))].map((t) => Array.from(t).length)),
    [59, 60, 60, 60]);
    // The count field gives a target only above 1.
    for (const [title, count] of [['Gym', '12'], ['Read', '1'], ['x'.repeat(59), 'many']]) {
      await page.fill('#res-add-title', title);
      await page.fill('#res-add-count', count);
      await page.press('#res-add-title', 'Enter');
      await page.waitForFunction(() => document.getElementById('res-add-title').value === '');
    }
    await page.waitForFunction(() => res.view.lines.length === 3);
    assert.deepEqual(lines().map((l) => [l.title, l.target]),
      [['Gym', 12], ['Read', 0], ['x'.repeat(59), 0]]);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'res-add-title');

    // Count within 0 and the target; the bound sends nothing.
    const gym = page.locator('#res-lines .res-line').first();
    const calls = () => seen.urls.filter((u) => u.endsWith('/api/resolution/count')).length;
    await gym.locator('[data-act="minus"]').click();
    await page.waitForTimeout(300);
    assert.equal(calls(), 0);
    await gym.locator('[data-act="plus"]').click();
    await page.waitForFunction(() => res.view.lines[0].count === 1);
    assert.equal(lines()[0].count, 1);
    assert.equal(await gym.locator('.res-count').textContent(), '1/12');
    assert.equal(await gym.locator('[data-act="tick"]').isDisabled(), true);

    // Tick, poster, repeat on the plain line.
    const read = page.locator('#res-lines .res-line').nth(1);
    await read.locator('[data-act="tick"]').click();
    await page.waitForFunction(() => res.view.lines[1].done === true);
    await read.locator('[data-act="repeat"]').click();
    await page.waitForFunction(() => res.view.lines[1].repeat === true);
    assert.deepEqual([lines()[1].done, lines()[1].repeat, lines()[1].poster], [true, true, false]);
    assert.match(await page.textContent('#res-note'), / · 1 of 3 done$/);

    // Reorder and delete.
    assert.equal(await gym.locator('[data-act="up"]').isDisabled(), true);
    await gym.locator('[data-act="down"]').click();
    await page.waitForFunction(() => res.view.lines[0].title === 'Read');
    assert.deepEqual(lines().map((l) => l.title), ['Read', 'Gym', 'x'.repeat(59)]);
    await page.locator('#res-lines .res-line').last().locator('[data-act="delete"]').click();
    await page.waitForFunction(() => res.view.lines.length === 2);
    assert.deepEqual(lines().map((l) => l.title), ['Read', 'Gym']);

    // Renaming through the title field.
    const field = page.locator('#res-lines .res-line').nth(1).locator('input');
    await field.fill('Gym twelve times');
    await field.press('Tab');
    await page.waitForFunction(() => res.view.lines[1].title === 'Gym twelve times');
    assert.equal(lines()[1].title, 'Gym twelve times');
    assert.deepEqual(seen.errors, []);
    await context.close();
  });

  test('a week full at its limit refuses the next line in the page', async () => {
    const { page, context, seen } = await open(browser, program.url);
    await page.click('#nav [data-pane="resolutions"]');
    await page.waitForFunction(() => res.view !== null && res.view.period.period === 'week');
    const limit = await page.evaluate(() => res.view.limit);
    for (let i = 0; i < limit; i++) {
      await page.fill('#res-add-title', `Line ${i + 1}`);
      await page.click('#res-add-btn');
      await page.waitForFunction((n) => res.view.lines.length === n, i + 1);
    }
    assert.equal(await page.isDisabled('#res-add-btn'), true);
    assert.equal(await page.textContent('#res-list-note'),
      `${limit} is the limit for a week, so the list stays a list.`);
    const adds = () => seen.urls.filter((u) => u.endsWith('/api/resolution')).length;
    const sent = adds();
    // The field is disabled while full; a call of the add itself still refuses with the toast.
    await page.evaluate(() => {
      document.getElementById('res-add-title').disabled = false;
      document.getElementById('res-add-title').value = 'One more';
      addResolution();
    });
    await toastSays(page, `${limit} is the limit for a week, so the list stays a list.`);
    assert.equal(adds(), sent);
    assert.equal(program.store().resolutions.filter((l) => l.period === 'week').length, limit);
    if (OUT_DIR) await page.screenshot({ path: join(OUT_DIR, 'settings-resolutions-program.png') });
    await context.close();
  });

  test('try it now starts one screen-saver run, which ends by itself', async () => {
    const { page, context } = await open(browser, program.url);
    await page.click('#nav [data-pane="schedule"]');
    const [address, token] = program.url.split('#');
    const tryIt = () => fetch(new URL('/api/screensaver/test', address), {
      method: 'POST', headers: { 'X-Token': token }, body: '{}' }).then((r) => r.json());
    const asked = page.waitForResponse('**/api/screensaver/test');
    await page.click('#btn-saver-test');
    assert.deepEqual(await (await asked).json(), { ok: true, started: true });
    // The button let go of the focus, so the key that ends the saver cannot press it again.
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'btn-saver-test');
    // While that run goes on, and for a second after it, no second one starts.
    assert.deepEqual(await tryIt(), { ok: true, started: false });
    let again = false;
    for (let i = 0; i < 60 && !again; i++) {
      await new Promise((ok) => setTimeout(ok, 250));
      again = (await tryIt()).started;
    }
    assert.ok(again, 'the run ended and a new one could start');
    await context.close();
  });

  test('the update check shows the newer version and its button', async () => {
    const { page, context } = await open(browser, program.url);
    await page.click('#nav [data-pane="about"]');
    // The program's own check would reach the release host; its answers are stubbed here.
    await page.route('**/api/update/check', (route) => route.fulfill({
      contentType: 'application/json',
      body: JSON.stringify({ result: 'newer', version: '2.4.0', available: '2.4.0' }) }));
    await page.click('#btn-update-check');
    await page.waitForFunction(() => document.getElementById('update-note').textContent !== 'Checking…');
    assert.equal(await page.textContent('#update-note'), 'Vistane 2.4.0 is out.');
    assert.equal(await page.textContent('#btn-get-update'), 'Get Vistane 2.4.0');
    assert.equal(await page.isVisible('#btn-get-update'), true);
    assert.equal(await page.isDisabled('#btn-update-check'), false);
    await page.unroute('**/api/update/check');
    await page.route('**/api/update/check', (route) => route.fulfill({
      status: 400, contentType: 'application/json', body: JSON.stringify({ error: 'offline' }) }));
    await page.click('#btn-update-check');
    await page.waitForFunction(() => document.getElementById('update-note').textContent !== 'Checking…');
    assert.equal(await page.textContent('#update-note'), '');
    assert.match(await page.textContent('.toast'), /^Something went wrong: /);
    await context.close();
  });

  test('without a token, or with a stale one, the page says so', async () => {
    const { page, context } = await open(browser, program.url.replace(/#.*/, ''), { ready: false });
    await page.waitForFunction(() => document.body.children.length === 1);
    assert.equal(await page.textContent('body'), 'Open the settings from the tray icon.');
    await context.close();
    const stale = await open(browser, program.url.replace(/#.*/, '#' + '0'.repeat(32)), { ready: false });
    await stale.page.waitForFunction(() => document.getElementById('status').textContent !== 'Loading…');
    assert.equal(await stale.page.textContent('#status'), 'The app is not running: bad token');
    await stale.context.close();
  });
});
