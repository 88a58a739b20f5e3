-- The local file beside the program: scratch lines of the sheet being edited, print
-- tables and working tables. Always SQLite; dates are 'YYYY-MM-DD' text.

-- Scratch lines of the exam sheet being edited, shown in its grid.
create table t_xhmxb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  tjkh TEXT,
  kbh TEXT,
  xm TEXT,
  lxdh TEXT,
  nl TEXT,
  xb TEXT,
  xmmc TEXT,
  sl REAL,
  dj REAL, -- unit price "单价"
  je REAL, -- line amount "金额" = sl x dj, set on each post
  zdjh TEXT
);

-- Print headers, one row per print group, refilled before each print (exam sheet or fee document).
create table tb_khb (
  iid integer primary key autoincrement,
  djh TEXT,
  zdjh TEXT,
  lxdh TEXT,
  kpr TEXT,
  gsmc TEXT,
  jedx TEXT,
  dysj TEXT,
  tjkh TEXT,
  xm TEXT,
  xb TEXT,
  nl TEXT,
  ztjje REAL, -- exam sheet: sheet total
  jyje REAL, -- exam sheet: card balance before the charge
  kzkkje REAL, -- exam sheet: amount taken from the card
  kxje REAL, -- exam sheet: card balance after the charge
  xjje REAL, -- exam sheet: cash tendered
  zlje REAL, -- exam sheet: change given back
  gsdz TEXT,
  drq TEXT,
  xqmc TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xsbh TEXT,
  xsxm TEXT,
  zdj REAL, -- fee document: sum of the standard prices
  zyhje REAL, -- fee document: sum of the discounts
  zyhhje REAL, -- fee document: sum of the amounts after discount
  zysfje REAL, -- fee document: sum paid
  zwsfje REAL, -- fee document: sum unpaid
  skr TEXT,
  bzsm TEXT,
  sfrq TEXT
);
create index ix_tb_khb_zdjh on tb_khb (zdjh);

-- Print lines of the headers in tb_khb.
create table tb_mxb (
  iid integer primary key autoincrement,
  djh TEXT,
  drq TEXT,
  xmmc TEXT,
  yhhje REAL, -- line amount (exam sheet), amount after discount (fee document)
  zdjh TEXT,
  ixh INTEGER,
  xqmc TEXT,
  xxmc TEXT,
  njmc TEXT,
  bjmc TEXT,
  xsbh TEXT,
  xsxm TEXT,
  lxdh TEXT,
  dj REAL, -- fee document: standard price
  yhje REAL, -- fee document: discount
  ysfje REAL, -- fee document: paid
  wsfje REAL, -- fee document: unpaid
  kpr TEXT,
  skr TEXT,
  bzsm TEXT,
  sfrq TEXT
);
create index ix_tb_mxb_zdjh on tb_mxb (zdjh, ixh);

-- Working list of items while a package is changed.
create table t_jcxmlsb (
  iid integer primary key autoincrement,
  tjmc TEXT,
  je REAL, -- price "单价"
  bzsm TEXT,
  lb TEXT,
  pyzjh TEXT,
  sfxz INTEGER
);

-- The one result row of the takings statistics.
create table t_sftjb (
  iid integer primary key autoincrement,
  tjkje REAL, -- taken from cards "体检卡收费"
  xjje REAL, -- cash kept "现金收费": cash tendered less change
  zje REAL, -- total "总收费"
  ksrq TEXT,
  jsrq TEXT
);

-- The repayment receipt being printed.
create table x_hkbdy (
  iid integer primary key autoincrement,
  zddh TEXT,
  sgdh TEXT,
  qkdh TEXT,
  zy TEXT,
  hkje REAL, -- amount repaid
  djrq TEXT,
  czy TEXT,
  lxdh TEXT,
  xsxm TEXT,
  bz TEXT,
  xsbh TEXT,
  gsmc TEXT,
  skr TEXT,
  jedx TEXT
);
