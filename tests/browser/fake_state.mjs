// A state reply as the app gives it: the 21 keys, with the default settings of the records'
// fixture, two monitors and an empty history. Each test changes a fresh copy.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const LOOKS = [['ink', 'Ink'], ['stack', 'Stack'], ['frame', 'Frame'], ['box', 'Box'],
  ['marker', 'Marker'], ['minimal', 'Minimal · Black'], ['minimal-sand', 'Minimal · Sand'],
  ['minimal-white', 'Minimal · White'], ['photo', 'Photo']];

function period(kind, label, start, last) {
  return { period: kind, start, last, label, year: 2026, days: 7, gone: 3, left: 4,
    when: 'current', prev: start, next: last };
}

export function fakeState(dataDir) {
  const settings = JSON.parse(readFileSync(join(dataDir, 'records', 'default_settings.json'), 'utf8'));
  return {
    current: { photo: null, quote: null, template: null },
    events: [],
    favourites: [],
    folder_count: 0,
    hidden: [],
    looks: LOOKS.map(([id, name]) => ({ id, name })),
    mine: [],
    monitors: [
      { id: '\\\\.\\DISPLAY1', index: 0, w: 2560, h: 1440, primary: true, quote_chars: 0,
        profile: { managed: true, mode: 'full', template: null } },
      { id: '\\\\.\\DISPLAY2', index: 1, w: 1920, h: 1080, primary: false, quote_chars: 0,
        profile: { managed: true, mode: 'quote', template: null } },
    ],
    motto_count: 48,
    packs: ['Mountains', 'Forest', 'Space', 'Desert', 'Coast'],
    paused: false,
    photos: [
      { id: 'kinney-lake', title: 'Picos de Europa', credit: 'Photo · Aitzol Berasategi · CC BY 4.0',
        pack: 'Mountains', license_url: 'https://creativecommons.org/licenses/by/4.0/',
        page: 'https://example.org/picos' },
      { id: 'fanal-forest', title: 'Path', credit: 'Photo · Risto Saukonpää · LGPL-3.0',
        pack: 'Forest', license_url: 'https://www.gnu.org/licenses/lgpl-3.0.html',
        page: 'https://example.org/path' },
    ],
    policy: null,
    resolution_periods: {
      year: period('year', '2026', '2026-01-01', '2026-12-31'),
      month: period('month', 'December', '2026-12-01', '2026-12-31'),
      week: period('week', 'Week 52', '2026-12-20', '2026-12-26'),
    },
    screensaver_policy: null,
    seed_count: 240,
    settings,
    shown: {},
    status: '',
    update_available: null,
    version: '0.3.0',
  };
}
